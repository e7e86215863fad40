import { describe, expect, test } from 'vitest';
import { fakeAccessToken, MemoryStorage } from '../test-support/fakes';
import { BrowserStorage, StorageKeys } from './browser-storage';
import { beginSignIn } from './sign-in-state';
import { initialAuthState, type StartupPage } from './startup';

const NOW = 1_700_000_000_000;

function page(hash: string) {
  const replaced: string[] = [];
  const startupPage: StartupPage = { pathname: '/notes', search: '?noteId=n1', hash, replaceUrl: (url) => replaced.push(url) };
  return { startupPage, replaced };
}

function storageWith(entries: Record<string, unknown> = {}) {
  const memory = new MemoryStorage();
  for (const [key, value] of Object.entries(entries)) memory.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
  return { memory, storage: new BrowserStorage(() => memory) };
}

/** Session storage holding the nonce of a sign-in this page started. */
function pendingSignIn(nonce = 'n0nce') {
  const { memory, storage } = storageWith();
  beginSignIn(storage, nonce);
  return { memory, signIns: storage };
}

describe('start-up', () => {
  test('tokens in the fragment with the pending state are stored and removed, keeping other fragment parameters', () => {
    const { memory, storage } = storageWith();
    const { memory: session, signIns } = pendingSignIn();
    const { startupPage, replaced } = page('#access_token=AT&keep=x&refresh_token=RT&state=n0nce&expires_in=900');
    const state = initialAuthState(storage, startupPage, signIns, NOW);
    const tokens = { accessToken: 'AT', refreshToken: 'RT', expiresAt: NOW + 900_000 };
    expect(state).toEqual({ status: 'checking', user: null, tokens, error: null });
    expect(replaced).toEqual(['/notes?noteId=n1#keep=x']);
    expect(JSON.parse(memory.getItem(StorageKeys.tokens)!)).toEqual(tokens);
    expect(session.getItem(StorageKeys.signInState)).toBeNull();
  });

  test('a fragment holding only the return parameters is dropped entirely', () => {
    const { startupPage, replaced } = page('#access_token=AT&refresh_token=RT&expires_in=60&state=n0nce');
    initialAuthState(storageWith().storage, startupPage, pendingSignIn().signIns, NOW);
    expect(replaced).toEqual(['/notes?noteId=n1']);
  });

  test.each([
    ['no state', '', 'n0nce'],
    ['another state', '&state=forged', 'n0nce'],
    ['an empty state', '&state=', 'n0nce'],
    ['no sign-in started', '&state=n0nce', null],
  ])('with %s the fragment tokens are removed but not used', (_name, stateParam, pending) => {
    const stored = { accessToken: fakeAccessToken('u1'), refreshToken: 'old', expiresAt: NOW + 60_000 };
    const { memory, storage } = storageWith({ [StorageKeys.tokens]: stored });
    const signIns = pending === null ? storageWith().storage : pendingSignIn(pending).signIns;
    const { startupPage, replaced } = page(`#access_token=AT&refresh_token=RT&expires_in=900${stateParam}`);
    const state = initialAuthState(storage, startupPage, signIns, NOW);
    expect(replaced).toEqual(['/notes?noteId=n1']);
    expect(state.tokens).toEqual(stored);
    expect(JSON.parse(memory.getItem(StorageKeys.tokens)!)).toEqual(stored);
  });

  test('a pending state is good for one return only', () => {
    const { signIns } = pendingSignIn();
    const fragment = '#access_token=AT&refresh_token=RT&expires_in=900&state=n0nce';
    expect(initialAuthState(storageWith().storage, page(fragment).startupPage, signIns, NOW).tokens?.accessToken).toBe('AT');
    expect(initialAuthState(storageWith().storage, page(fragment).startupPage, signIns, NOW).status).toBe('anonymous');
  });

  test.each(['0', '-5', 'abc', '', 'Infinity'])('expires_in %j: the tokens are removed from the address but not used', (expiresIn) => {
    const stored = { accessToken: fakeAccessToken('u1'), refreshToken: 'old', expiresAt: NOW + 1 };
    const { storage } = storageWith({ [StorageKeys.tokens]: stored });
    const { startupPage, replaced } = page(`#access_token=AT&refresh_token=RT&expires_in=${expiresIn}&state=n0nce&keep=1`);
    const state = initialAuthState(storage, startupPage, pendingSignIn().signIns, NOW);
    expect(replaced).toEqual(['/notes?noteId=n1#keep=1']);
    expect(state.tokens).toEqual(stored);
  });

  test('a fragment without token parameters is left alone, and so is a pending sign-in', () => {
    const { startupPage, replaced } = page('#section');
    const { memory: session, signIns } = pendingSignIn();
    expect(initialAuthState(storageWith().storage, startupPage, signIns, NOW).status).toBe('anonymous');
    expect(replaced).toEqual([]);
    expect(session.getItem(StorageKeys.signInState)).toBe('n0nce');
  });

  test('each sign-in gets a new random nonce', () => {
    const { storage } = storageWith();
    const first = beginSignIn(storage);
    const second = beginSignIn(storage);
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    expect(second).not.toBe(first);
    expect(storage.read(StorageKeys.signInState)).toBe(second);
  });

  test.each([
    ['matching profile', { id: 'u1', email: 'a@b.c', settings: {} }, true],
    ['profile of another subject', { id: 'u2', email: 'a@b.c' }, false],
    ['settings as a list', { id: 'u1', email: 'a@b.c', settings: [] }, false],
    ['numeric name', { id: 'u1', email: 'a@b.c', name: 3 }, false],
    ['empty email', { id: 'u1', email: '' }, false],
    ['null optional members', { id: 'u1', email: 'a@b.c', name: null, displayName: null, avatarUrl: null, settings: null }, true],
  ])('stored tokens with a %s start "checking" with the profile kept: %s', (_name, user, kept) => {
    const tokens = { accessToken: fakeAccessToken('u1'), refreshToken: 'RT', expiresAt: NOW + 60_000 };
    const { storage } = storageWith({ [StorageKeys.tokens]: tokens, [StorageKeys.user]: user });
    const state = initialAuthState(storage, null, storage, NOW);
    expect(state).toEqual({ status: 'checking', tokens, user: kept ? user : null, error: null });
  });

  test.each([
    ['nothing stored', undefined],
    ['not JSON', '{oops'],
    ['a missing field', { accessToken: 'a', refreshToken: 'b' }],
    ['a text expiry', { accessToken: 'a', refreshToken: 'b', expiresAt: '5' }],
  ])('with %s the state is anonymous', (_name, stored) => {
    const { storage } = storageWith(stored === undefined ? {} : { [StorageKeys.tokens]: stored });
    expect(initialAuthState(storage, null, storage, NOW)).toEqual({ status: 'anonymous', user: null, tokens: null, error: null });
  });

  test('storage that throws on access counts as empty', () => {
    const storage = new BrowserStorage(() => {
      throw new Error('SecurityError');
    });
    expect(initialAuthState(storage, null, storage, NOW).status).toBe('anonymous');
    expect(() => storage.writeJson('k', 1)).not.toThrow();
  });
});
