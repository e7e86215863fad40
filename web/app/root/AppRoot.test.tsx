import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { authStore, type AuthUser } from '../../api';
import { AuthController } from '../session';
import { fakeAccessToken, installFakeFetch, json } from '../../api/test-support/fakes';
import { loadWorkspace } from './AppFrame';
import { AppRoot } from './AppRoot';
import { TOUCH_CLASS } from './touchClass';

const tokens = () => ({ accessToken: fakeAccessToken('u1'), refreshToken: 'refresh-1', expiresAt: Date.now() + 3_600_000 });
const profile = (settings: AuthUser['settings']): AuthUser => ({ id: 'u1', email: 'vera@example.com', settings });

function renderApp() {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={queryClient}>
      <AuthController>
        <AppRoot />
      </AuthController>
    </QueryClientProvider>,
  );
}

// The notifications service: an empty first load and a stream that stays open.
const quietNotifications = {
  '/notifications': () => json({ notifications: [] }),
  '/stream': () => new Promise<Response>(() => {}),
};

function frame(): HTMLElement | null {
  return document.querySelector('[data-app-frame]');
}

beforeEach(() => {
  window.history.replaceState(null, '', '/');
  authStore.clearSession();
});
afterEach(() => {
  vi.unstubAllGlobals();
});
// The workspace's chunk, which a signed-in start asks for, finishes loading before the file's environment goes.
afterAll(() => loadWorkspace());

test('anonymous: the sign-in screen alone, and no touch class even on a touch device', async () => {
  vi.stubGlobal('matchMedia', (query: string) => Object.assign(new EventTarget(), { media: query, matches: query === '(pointer: coarse)' }));
  installFakeFetch({ '/auth/providers': () => json({ providers: [{ id: 'kov' }] }) });
  renderApp();
  expect(await screen.findByRole('button', { name: /Продолжить с Kov/ })).toBeInTheDocument();
  expect(screen.getByRole('heading', { name: 'Войдите, чтобы продолжить' })).toBeInTheDocument();
  expect(document.documentElement).not.toHaveClass(TOUCH_CLASS);
  expect(frame()).toBeNull();
});

test('signed in with settings: the frame with the view from the path, touch class on a touch device', async () => {
  vi.stubGlobal('matchMedia', (query: string) => Object.assign(new EventTarget(), { media: query, matches: query === '(hover: none)' }));
  installFakeFetch({ ...quietNotifications, '/auth/me': () => json({ user: profile({}) }) });
  window.history.replaceState(null, '', '/statistics/');
  authStore.setSession(profile({}), tokens());
  const { unmount } = renderApp();
  expect(frame()).toHaveAttribute('data-view', 'stats');
  expect(frame()!.querySelector('[role="status"][aria-label="Загрузка статистики"]')).not.toBeNull();
  expect(document.documentElement).toHaveClass(TOUCH_CLASS);
  unmount();
  expect(document.documentElement).not.toHaveClass(TOUCH_CLASS);
});

test('inside the desktop shell the application runs as "desktop"', () => {
  installFakeFetch({ ...quietNotifications, '/auth/me': () => json({ user: profile({}) }) });
  vi.stubGlobal('__KOV_DESKTOP__', Object.freeze({ version: '0.1.0' }));
  authStore.setSession(profile({}), tokens());
  renderApp();
  expect(frame()).toHaveAttribute('data-runtime', 'desktop');
  expect(frame()).toHaveAttribute('data-view', 'editor');
});

test('a profile whose settings are null keeps the loading screen', async () => {
  const { requests } = installFakeFetch({ '/auth/me': () => json({ user: profile(null) }) });
  authStore.setSession(profile(null), tokens());
  renderApp();
  await waitFor(() => expect(requests.some((request) => request.url.endsWith('/auth/me'))).toBe(true));
  expect(frame()).toBeNull();
  expect(screen.queryByRole('alert')).toBeNull();
  expect(screen.queryByRole('button')).toBeNull();
});

test('the notifications wrap the frame, with the toast beside it', async () => {
  installFakeFetch({
    '/auth/me': () => json({ user: profile({}) }),
    '/notifications': () =>
      json({
        notifications: [
          { id: 'n1', status: 'delivered', kind: 'reminder', title: 'Пора записать мысль', createdAt: '2025-03-01T09:00:00Z' },
        ],
      }),
    '/stream': () => new Promise<Response>(() => {}),
  });
  authStore.setSession(profile({}), tokens());
  renderApp();
  expect(await screen.findByText('Пора записать мысль')).toBeInTheDocument();
  // A writing reminder's action writes the day.
  expect(screen.getByRole('button', { name: 'Написать' })).toBeInTheDocument();
  expect(frame()).not.toBeNull();
});

describe('a profile that cannot be loaded', () => {
  function startChecking() {
    authStore.setTokens(tokens());
    authStore.setStatus('checking');
  }

  test('shows the error; "Повторить" asks again and the application opens', async () => {
    let answer = () => json({ message: 'Профиль временно недоступен' }, 503);
    const routes: Parameters<typeof installFakeFetch>[0] = { '/auth/me': () => answer() };
    const { requests } = installFakeFetch(routes);
    startChecking();
    renderApp();
    expect(await screen.findByText('Профиль временно недоступен')).toBeInTheDocument();
    answer = () => json({ user: profile({ featureFlags: {} }) });
    Object.assign(routes, quietNotifications);
    const asked = requests.length;
    await userEvent.click(screen.getByRole('button', { name: 'Повторить' }));
    await waitFor(() => expect(frame()).not.toBeNull());
    expect(requests.length).toBeGreaterThan(asked);
    expect(authStore.getState()).toMatchObject({ status: 'authenticated', error: null });
  });

  test('"Выйти" signs out: the sign-in screen, the server told', async () => {
    const { requests } = installFakeFetch({
      '/auth/me': () => json({ message: 'Нет связи' }, 502),
      'POST /auth/logout': () => new Response(null, { status: 204 }),
      '/auth/providers': () => json({ providers: [] }),
    });
    startChecking();
    renderApp();
    await userEvent.click(await screen.findByRole('button', { name: 'Выйти' }));
    expect(await screen.findByText('Вход сейчас недоступен.')).toBeInTheDocument();
    expect(authStore.getState().status).toBe('anonymous');
    const logout = requests.find((request) => request.url.endsWith('/auth/logout'));
    expect(JSON.parse(logout!.body!)).toEqual({ refreshToken: 'refresh-1' });
  });
});
