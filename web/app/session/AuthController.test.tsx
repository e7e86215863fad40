import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { QueryKeys } from '../../api/transport';
import { fakeAccessToken, installFakeFetch, json } from '../../api/test-support/fakes';
import { AuthController, useAuthController } from './AuthController';
import { StorageKeys, authStore } from '../../api/auth';

const USER = { id: 'u1', email: 'a@b.c', settings: {} };

function Probe() {
  const { status, user, error, logout } = useAuthController();
  return (
    <div>
      <span data-testid="status">{status}</span>
      <span data-testid="user">{user?.email ?? ''}</span>
      <span data-testid="error">{error ?? ''}</span>
      <button onClick={logout}>out</button>
    </div>
  );
}

function mount(queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } })) {
  render(
    <QueryClientProvider client={queryClient}>
      <AuthController>
        <Probe />
      </AuthController>
    </QueryClientProvider>,
  );
  return queryClient;
}

function signedIn() {
  act(() => {
    authStore.setTokens({ accessToken: fakeAccessToken('u1'), refreshToken: 'rt', expiresAt: Date.now() + 600_000 });
    authStore.setStatus('checking');
  });
}

beforeEach(() => {
  authStore.clearSession();
});
afterEach(() => {
  vi.unstubAllGlobals();
  authStore.clearSession();
});

describe('AuthController', () => {
  test('"checking" without an access token becomes anonymous', async () => {
    act(() => authStore.setStatus('checking'));
    mount();
    await waitFor(() => expect(screen.getByTestId('status')).toHaveTextContent('anonymous'));
  });

  test('the profile query makes the session authenticated with the answer as user', async () => {
    installFakeFetch({ '/auth/me': () => json({ user: USER }) });
    signedIn();
    const queryClient = mount();
    await waitFor(() => expect(screen.getByTestId('status')).toHaveTextContent('authenticated'));
    expect(screen.getByTestId('user')).toHaveTextContent('a@b.c');
    expect(queryClient.getQueryData(QueryKeys.auth.me)).toEqual(USER);
    expect(JSON.parse(localStorage.getItem(StorageKeys.user)!)).toEqual(USER);
  });

  test.each([
    ['a 401 after refresh and retry signs out', () => json({ error: 'unauthorized' }, 401), 'anonymous', ''],
    ['a 503 keeps checking with the server message', () => json({ message: 'Сервис спит' }, 503), 'checking', 'Сервис спит'],
    ['an answer without user is an error', () => json({ ok: true }), 'checking', 'Me response missing user'],
  ])('%s', async (_name, route, status, error) => {
    installFakeFetch({ '/auth/me': route, '/auth/refresh': () => json({}, 401) });
    signedIn();
    mount();
    await waitFor(() => expect(screen.getByTestId('status')).toHaveTextContent(status));
    await waitFor(() => expect(screen.getByTestId('error')).toHaveTextContent(error));
  });

  test('logout clears the session at once, revokes the refresh token and empties the cache', async () => {
    const { requests } = installFakeFetch({ '/auth/me': () => json({ user: USER }), '/auth/logout': () => json({}, 500) });
    signedIn();
    const queryClient = mount();
    await waitFor(() => expect(screen.getByTestId('status')).toHaveTextContent('authenticated'));
    queryClient.setQueryData(QueryKeys.backend.session, { authenticated: true });
    act(() => screen.getByText('out').click());
    expect(screen.getByTestId('status')).toHaveTextContent('anonymous');
    expect(localStorage.getItem(StorageKeys.tokens)).toBeNull();
    await waitFor(() => expect(queryClient.getQueryData(QueryKeys.backend.session)).toBeUndefined());
    expect(queryClient.getQueryData(QueryKeys.auth.me)).toBeUndefined();
    expect(JSON.parse(requests.find((r) => r.url.endsWith('/auth/logout'))!.body!)).toEqual({ refreshToken: 'rt' });
  });
});
