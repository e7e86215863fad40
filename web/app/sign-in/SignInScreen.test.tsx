import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { authStore } from '../../api';
import { fakeAccessToken, installFakeFetch, json } from '../../api/test-support/fakes';
import { ProviderButton } from './ProviderButton';
import { SignInScreen } from './SignInScreen';

function renderScreen() {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={queryClient}>
      <SignInScreen />
    </QueryClientProvider>,
  );
}

function providerButtons(): HTMLElement[] {
  return screen.queryAllByRole('button', { name: /^Продолжить с/ });
}

beforeEach(() => {
  authStore.clearSession();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

test('the panel texts, then the providers in the order received', async () => {
  installFakeFetch({ '/auth/providers': () => json({ providers: [{ id: 'github' }, { id: 'kov' }, { id: 'google' }] }) });
  renderScreen();
  expect(screen.getByText('Аккаунт Kov')).toBeInTheDocument();
  expect(screen.getByRole('heading', { level: 1, name: 'Войдите, чтобы продолжить' })).toBeInTheDocument();
  expect(screen.getByText('Выберите доступный способ входа. Скоро рядом появятся новые варианты.')).toBeInTheDocument();
  expect(screen.getByText('После входа откроется ваш рабочий стол Kov.')).toBeInTheDocument();
  expect(screen.getByText('Пишите, связывайте идеи и возвращайтесь к важному.')).toBeInTheDocument();
  await waitFor(() => expect(providerButtons()).toHaveLength(3));
  expect(providerButtons().map((button) => within(button).getByText(/^Продолжить/).textContent)).toEqual([
    'Продолжить с GitHub',
    'Продолжить с Kov',
    'Продолжить с Google',
  ]);
});

test('while loading: a labelled region with two skeleton rows and a line', async () => {
  let answer: (response: Response) => void = () => {};
  installFakeFetch({ '/auth/providers': () => new Promise<Response>((resolve) => (answer = resolve)) });
  renderScreen();
  const region = screen.getByRole('region', { name: 'Загрузка способов входа' });
  expect(region.querySelectorAll('.app-skeleton')).toHaveLength(2);
  expect(within(region).getByText('Загружаем способы входа')).toBeInTheDocument();
  answer(json({ providers: [{ id: 'kov' }] }));
  await waitFor(() => expect(providerButtons()).toHaveLength(1));
  expect(screen.queryByRole('region', { name: 'Загрузка способов входа' })).toBeNull();
});

test.each([
  ['an empty list', { providers: [] }],
  ['an answer without providers', {}],
])('%s: "Вход сейчас недоступен." and no buttons', async (_case, body) => {
  installFakeFetch({ '/auth/providers': () => json(body) });
  renderScreen();
  expect(await screen.findByText('Вход сейчас недоступен.')).toBeInTheDocument();
  expect(screen.getByText('Попробуйте позже или проверьте настройки авторизации.')).toBeInTheDocument();
  expect(providerButtons()).toHaveLength(0);
});

test('a failing list shows the service message and "Повторить" loads it again', async () => {
  let fail = true;
  installFakeFetch({
    '/auth/providers': () => (fail ? json({ message: 'Сервис на обслуживании' }, 503) : json({ providers: [{ id: 'kov' }] })),
  });
  renderScreen();
  expect(await screen.findByText('Не удалось связаться с сервисом авторизации.')).toBeInTheDocument();
  expect(screen.getByText('Сервис на обслуживании')).toBeInTheDocument();
  fail = false;
  await userEvent.click(screen.getByRole('button', { name: 'Повторить' }));
  await waitFor(() => expect(providerButtons()).toHaveLength(1));
  expect(screen.queryByText('Не удалось связаться с сервисом авторизации.')).toBeNull();
});

test('a failure without a message falls back to the local text', async () => {
  installFakeFetch({ '/auth/providers': () => Promise.reject(new TypeError('')) });
  renderScreen();
  expect(await screen.findByText('Не удалось загрузить список провайдеров')).toBeInTheDocument();
});

test('an auth error is shown as an alert line; providers are disabled while checking', async () => {
  installFakeFetch({
    '/auth/providers': () => json({ providers: [{ id: 'kov' }] }),
    '/auth/me': () => new Promise<Response>(() => {}),
  });
  authStore.setTokens({ accessToken: fakeAccessToken('u1'), refreshToken: 'r', expiresAt: Date.now() + 3_600_000 });
  authStore.setStatus('checking');
  authStore.setError('Сессия недоступна');
  renderScreen();
  expect(screen.getByRole('alert')).toHaveTextContent('Сессия недоступна');
  await waitFor(() => expect(providerButtons()).toHaveLength(1));
  expect(providerButtons()[0]).toBeDisabled();
});

test('ProviderButton hands its provider id to onSelect', async () => {
  const onSelect = vi.fn();
  render(<ProviderButton provider={{ id: ' Yandex ' }} onSelect={onSelect} />);
  const button = screen.getByRole('button', { name: /Продолжить с Yandex ID/ });
  expect(within(button).getByText('Удобно для облачных сценариев')).toBeInTheDocument();
  await userEvent.click(button);
  expect(onSelect).toHaveBeenCalledWith(' Yandex ');
});
