import { userInitials } from './userInitials';

describe('userInitials', () => {
  test.each([
    ['two-word display name', { displayName: 'анна петрова', name: 'X', email: 'a@b.c' }, 'АП'],
    ['only the first two words count', { displayName: '  Mary   Jane  Watson ' }, 'MJ'],
    ['name when there is no display name', { displayName: null, name: 'leo' }, 'L'],
    ['blank display name falls through to the name', { displayName: '   ', name: 'Ira Li' }, 'IL'],
    ['e-mail only: its first character', { email: 'zoe@example.com' }, 'Z'],
    ['a character outside the basic plane stays whole', { displayName: '𝒜lex Kim' }, '𝒜K'],
    ['nothing usable', { displayName: '', name: ' ', email: '' }, '?'],
    ['no user', null, '?'],
  ])('%s', (_case, user, expected) => {
    expect(userInitials(user)).toBe(expected);
  });
});
