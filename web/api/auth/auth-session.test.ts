import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { RefreshRequestError } from '../transport/errors';
import { bearer, fakeAccessToken, installFakeFetch, json, MemoryStorage } from '../test-support/fakes';
import { AuthSession } from './auth-session';
import { AuthStore } from './auth-store';
import { BrowserStorage, StorageKeys } from './browser-storage';
import type { TokenSet } from './tokens';

const NOW = 1_700_000_000_000;
const USER = { id: 'u1', email: 'a@b.c', settings: {} };

function tab(memory: MemoryStorage, tokens: TokenSet | null, user: typeof USER | null = USER) {
  const storage = new BrowserStorage(() => memory);
  if (tokens) storage.writeJson(StorageKeys.tokens, tokens);
  if (user) storage.writeJson(StorageKeys.user, user);
  const store = new AuthStore(storage, { status: tokens ? 'checking' : 'anonymous', user, tokens, error: null });
  return { store, session: new AuthSession(store) };
}

function tokensExpiringIn(ms: number, marker = 'old'): TokenSet {
  return { accessToken: fakeAccessToken('u1', marker), refreshToken: `rt-${marker}`, expiresAt: Date.now() + ms };
}

const NEW_ACCESS = fakeAccessToken('u1', 'new');
const refreshAnswer = () => json({ accessToken: NEW_ACCESS, refreshToken: 'rt-new', expiresIn: 900, user: USER });

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('authorizedFetch', () => {
  test.each([
    [20_000, true],
    [40_000, false],
  ])('a token expiring in %i ms is refreshed first: %s', async (expiresIn, refreshed) => {
    const { requests } = installFakeFetch({ '/auth/refresh': refreshAnswer, '/data': () => json({}) });
    const old = tokensExpiringIn(expiresIn);
    const { session } = tab(new MemoryStorage(), old);
    const sent = session.authorizedFetch('http://svc/data', { headers: { 'X-Keep': 'yes' } });
    await vi.advanceTimersByTimeAsync(100);
    await sent;
    const data = requests.find((r) => r.url.endsWith('/data'))!;
    expect(bearer(data)).toBe(refreshed ? NEW_ACCESS : old.accessToken);
    expect(data.headers.get('X-Keep')).toBe('yes');
    expect(requests.filter((r) => r.url.endsWith('/auth/refresh'))).toHaveLength(refreshed ? 1 : 0);
  });

  test('three concurrent requests near expiry share one refresh and all carry the new token', async () => {
    const { requests } = installFakeFetch({ '/auth/refresh': refreshAnswer, '/data': () => json({}) });
    const memory = new MemoryStorage();
    const { session, store } = tab(memory, tokensExpiringIn(10_000));
    const sent = Promise.all([1, 2, 3].map((n) => session.authorizedFetch(`http://svc/data?n=${n}`)));
    await vi.advanceTimersByTimeAsync(100);
    await sent;
    const refreshes = requests.filter((r) => r.url.endsWith('/auth/refresh'));
    expect(refreshes).toHaveLength(1);
    expect(JSON.parse(refreshes[0]!.body!)).toEqual({ refreshToken: 'rt-old' });
    expect(requests.filter((r) => r.url.includes('/data')).map(bearer)).toEqual([NEW_ACCESS, NEW_ACCESS, NEW_ACCESS]);
    // the lease's settle delay passes before the answer arrives
    expect(store.getState().tokens).toEqual({ accessToken: NEW_ACCESS, refreshToken: 'rt-new', expiresAt: NOW + 50 + 900_000 });
    expect(JSON.parse(memory.getItem(StorageKeys.tokens)!).accessToken).toBe(NEW_ACCESS);
    expect(memory.getItem(StorageKeys.refreshLock)).toBeNull();
  });

  test('a 401 with a token far from expiry is re-sent once with the current token, without a refresh; a second 401 reaches the caller', async () => {
    const { requests } = installFakeFetch({ '/data': () => json({ error: 'unauthorized' }, 401) });
    const held = tokensExpiringIn(600_000);
    const { session } = tab(new MemoryStorage(), held);
    const response = await session.authorizedFetch('http://svc/data');
    expect(response.status).toBe(401);
    expect(requests.map(bearer)).toEqual([held.accessToken, held.accessToken]);
  });

  test('a 401 is re-sent with a newer token that another tab stored meanwhile', async () => {
    const memory = new MemoryStorage();
    const held = tokensExpiringIn(600_000);
    const newer = tokensExpiringIn(900_000, 'other-tab');
    let calls = 0;
    const { requests } = installFakeFetch({
      '/data': () => {
        calls += 1;
        if (calls === 1) {
          memory.setItem(StorageKeys.tokens, JSON.stringify(newer));
          return json({}, 401);
        }
        return json({ ok: true });
      },
    });
    const { session, store } = tab(memory, held);
    expect((await session.authorizedFetch('http://svc/data')).status).toBe(200);
    expect(requests.map(bearer)).toEqual([held.accessToken, newer.accessToken]);
    expect(store.getState().tokens).toEqual(newer);
  });

  test.each([400, 401, 403, 422])('a refresh answered %i signs out: both keys removed, state anonymous', async (status) => {
    const { requests } = installFakeFetch({ '/auth/refresh': () => json({ error: 'invalid_grant' }, status), '/data': () => json({}, 401) });
    const memory = new MemoryStorage();
    const { session, store } = tab(memory, tokensExpiringIn(5_000));
    const sent = session.authorizedFetch('http://svc/data');
    await vi.advanceTimersByTimeAsync(100);
    const response = await sent;
    expect(response.status).toBe(401);
    expect(bearer(requests.at(-1)!)).toBeNull();
    expect(store.getState()).toEqual({ status: 'anonymous', user: null, tokens: null, error: null });
    expect(memory.getItem(StorageKeys.tokens)).toBeNull();
    expect(memory.getItem(StorageKeys.user)).toBeNull();
  });

  test.each([
    ['a 503', () => json({ message: 'down' }, 503), 503, 'down'],
    ['a malformed answer', () => json({ accessToken: 'x' }), 500, 'Refresh response is malformed'],
    ['an HTML page', () => new Response('<html>proxy</html>', { status: 200 }), 500, 'Refresh response is malformed'],
  ])('a refresh failing with %s keeps the session and fails the request with RefreshRequestError', async (_name, route, status, message) => {
    installFakeFetch({ '/auth/refresh': route, '/data': () => json({}) });
    const memory = new MemoryStorage();
    const held = tokensExpiringIn(5_000);
    const { session, store } = tab(memory, held);
    const sent = session.authorizedFetch('http://svc/data').catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(100);
    const error = await sent;
    expect(error).toBeInstanceOf(RefreshRequestError);
    expect(error).toMatchObject({ statusCode: status, message });
    expect(store.getState().tokens).toEqual(held);
    expect(memory.getItem(StorageKeys.tokens)).not.toBeNull();
  });

  test('a refresh while no user is held makes the session authenticated with the answer\'s user', async () => {
    installFakeFetch({ '/auth/refresh': refreshAnswer, '/data': () => json({}) });
    const { session, store } = tab(new MemoryStorage(), tokensExpiringIn(1_000), null);
    const sent = session.authorizedFetch('http://svc/data');
    await vi.advanceTimersByTimeAsync(100);
    await sent;
    expect(store.getState()).toMatchObject({ status: 'authenticated', user: USER });
  });

  test('without storage the refresh runs without the lease and tokens live in memory', async () => {
    const { requests } = installFakeFetch({ '/auth/refresh': refreshAnswer, '/data': () => json({}) });
    const storage = new BrowserStorage(() => null);
    const store = new AuthStore(storage, { status: 'checking', user: USER, tokens: tokensExpiringIn(1_000), error: null });
    await new AuthSession(store).authorizedFetch('http://svc/data');
    expect(requests.map(bearer).at(-1)).toBe(NEW_ACCESS);
  });
});

describe('the refresh lease between tabs', () => {
  test('a tab that finds a live lease waits, adopts the other tab\'s token within one poll and sends no refresh', async () => {
    const memory = new MemoryStorage();
    const { requests } = installFakeFetch({ '/auth/refresh': refreshAnswer, '/data': () => json({}) });
    const { session } = tab(memory, tokensExpiringIn(5_000));
    memory.setItem(StorageKeys.refreshLock, JSON.stringify({ id: 'other-tab', expiresAt: NOW + 10_000 }));
    const sent = session.authorizedFetch('http://svc/data');
    await vi.advanceTimersByTimeAsync(2_000);
    expect(requests).toHaveLength(0);
    const fromOtherTab = tokensExpiringIn(900_000, 'other');
    memory.setItem(StorageKeys.tokens, JSON.stringify(fromOtherTab));
    await vi.advanceTimersByTimeAsync(150);
    await sent;
    expect(requests.map((r) => r.url)).toEqual(['http://svc/data']);
    expect(bearer(requests[0]!)).toBe(fromOtherTab.accessToken);
  });

  test('two tabs needing a refresh at once send a single refresh between them', async () => {
    const memory = new MemoryStorage();
    const { requests } = installFakeFetch({
      '/auth/refresh': async () => {
        await new Promise((resolve) => setTimeout(resolve, 300));
        return refreshAnswer();
      },
      '/data': () => json({}),
    });
    const expiring = tokensExpiringIn(5_000);
    const first = tab(memory, expiring);
    const second = tab(memory, expiring);
    const both = Promise.all([first.session.authorizedFetch('http://svc/data?tab=1'), second.session.authorizedFetch('http://svc/data?tab=2')]);
    await vi.advanceTimersByTimeAsync(1_000);
    await both;
    expect(requests.filter((r) => r.url.endsWith('/auth/refresh'))).toHaveLength(1);
    expect(requests.filter((r) => r.url.includes('/data')).map(bearer)).toEqual([NEW_ACCESS, NEW_ACCESS]);
    expect(second.store.getState().tokens?.accessToken).toBe(NEW_ACCESS);
  });

  test('a lease left by a crashed tab blocks no one after the wait: the page refreshes itself', async () => {
    const memory = new MemoryStorage();
    const { requests } = installFakeFetch({ '/auth/refresh': refreshAnswer, '/data': () => json({}) });
    const { session } = tab(memory, tokensExpiringIn(5_000));
    memory.setItem(StorageKeys.refreshLock, JSON.stringify({ id: 'crashed', expiresAt: NOW + 10_000 }));
    const sent = session.authorizedFetch('http://svc/data');
    await vi.advanceTimersByTimeAsync(11_000);
    expect(requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1_300);
    await sent;
    expect(requests.map((r) => r.url.replace(/^https?:\/\/[^/]+/, ''))).toEqual(['/auth/refresh', '/data']);
    expect(memory.getItem(StorageKeys.refreshLock)).toBeNull();
  });
});
