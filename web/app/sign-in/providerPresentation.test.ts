import { providerDisplayName, providerPresentation } from './providerPresentation';

describe('provider presentation', () => {
  test.each([
    ['apple', 'apple', 'Продолжить с Apple', 'Apple ID или приватная почта'],
    ['google', 'google', 'Продолжить с Google', 'Личный аккаунт или рабочая почта'],
    ['  Yandex ', 'yandex', 'Продолжить с Yandex ID', 'Удобно для облачных сценариев'],
    ['GITHUB', 'github', 'Продолжить с GitHub', 'Для рабочих и личных проектов'],
    ['corp-mail_sso', 'other', 'Продолжить с Corp Mail Sso', 'Без нового пароля'],
    ['kov', 'other', 'Продолжить с Kov', 'Без нового пароля'],
    ['  -_ ', 'other', 'Продолжить с провайдером', 'Без нового пароля'],
    ['toString', 'other', 'Продолжить с ToString', 'Без нового пароля'],
  ])('%j', (id, icon, label, caption) => {
    expect(providerPresentation(id)).toEqual({ icon, label, caption });
  });

  test.each([
    ['  my   work--id ', 'My Work Id'],
    ['éclair', 'Éclair'],
    ['', 'провайдером'],
  ])('name from %j is %j', (id, name) => {
    expect(providerDisplayName(id)).toBe(name);
  });
});
