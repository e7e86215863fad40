import { QueryClient } from '@tanstack/react-query';
import { describe, expect, test } from 'vitest';
import { QueryKeys } from '../transport/query-keys';
import { MemoryStorage } from '../test-support/fakes';
import { AuthClient } from './auth-client';
import { AuthStore } from './auth-store';
import type { AuthUser } from './auth-user';
import { updateSettingsMutation } from './auth-queries';
import { BrowserStorage } from './browser-storage';
import { mergeSettings } from './merge-settings';
import type { SettingsPatch } from './settings-sync';

describe('mergeSettings', () => {
  test.each([
    ['nested objects merge', { a: { x: 1, y: 2 }, b: 1 }, { a: { y: 3 } }, { a: { x: 1, y: 3 }, b: 1 }],
    ['arrays and null replace', { a: [1, 2], b: { c: 1 } }, { a: [3], b: null }, { a: [3], b: null }],
    ['undefined members are skipped', { a: 1 }, { a: undefined, b: 2 }, { a: 1, b: 2 }],
    ['a base that is not an object starts empty', [1], { a: 1 }, { a: 1 }],
    ['an object replaces a scalar', { a: 1 }, { a: { b: 1 } }, { a: { b: 1 } }],
  ])('%s', (_name, base, patch, expected) => {
    const before = JSON.stringify(base);
    expect(mergeSettings(base, patch as Record<string, unknown>)).toEqual(expected);
    expect(JSON.stringify(base)).toBe(before);
  });
});

interface PendingPatch {
  patch: SettingsPatch;
  resolve: (user: AuthUser) => void;
  reject: (status: number) => void;
}

/** An auth service whose settings answers the test releases one by one. */
function harness(cached: boolean) {
  const base: AuthUser = { id: 'u1', email: 'a@b.c', settings: { featureFlags: { a: false, b: false }, editor: { widthPx: 700 } } };
  const sent: PendingPatch[] = [];
  const client = new AuthClient(async (_url, init) => {
    const { settings } = JSON.parse(String(init?.body)) as { settings: SettingsPatch };
    return new Promise<Response>((resolve) => {
      sent.push({
        patch: settings,
        resolve: (user) => resolve(new Response(JSON.stringify({ user }), { status: 200 })),
        reject: (status) => resolve(new Response(JSON.stringify({ message: 'nope' }), { status })),
      });
    });
  });
  const store = new AuthStore(new BrowserStorage(() => new MemoryStorage()), { status: 'authenticated', user: base, tokens: null, error: null });
  const queryClient = new QueryClient();
  if (cached) queryClient.setQueryData(QueryKeys.auth.me, base);
  const options = updateSettingsMutation(queryClient, client, store);
  const mutate = (patch: SettingsPatch) =>
    queryClient.getMutationCache().build(queryClient, options).execute(patch).catch(() => 'failed');
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
  const flags = () => (store.getState().user?.settings as { featureFlags: Record<string, boolean> }).featureFlags;
  const cachedFlags = () => queryClient.getQueryData<AuthUser>(QueryKeys.auth.me)?.settings?.featureFlags;
  const server = (flagsOnServer: Record<string, boolean>): AuthUser => ({ ...base, settings: { ...base.settings, featureFlags: flagsOnServer } });
  return { base, sent, store, queryClient, mutate, settled, flags, cachedFlags, server };
}

describe('updateSettingsMutation', () => {
  test('the change shows at once and a failure restores the previous profile in store and cache', async () => {
    const h = harness(true);
    const result = h.mutate({ featureFlags: { a: true } });
    await h.settled();
    expect(h.flags()).toEqual({ a: true, b: false });
    expect(h.cachedFlags()).toEqual({ a: true, b: false });
    expect((h.store.getState().user?.settings as { editor: unknown }).editor).toEqual({ widthPx: 700 });
    h.sent[0]!.reject(500);
    expect(await result).toBe('failed');
    expect(h.store.getState().user).toEqual(h.base);
    expect(h.queryClient.getQueryData(QueryKeys.auth.me)).toEqual(h.base);
  });

  test('without a cached profile a failure removes the cache entry and restores the store user', async () => {
    const h = harness(false);
    const result = h.mutate({ featureFlags: { a: true } });
    await h.settled();
    h.sent[0]!.reject(422);
    await result;
    expect(h.queryClient.getQueryCache().find({ queryKey: QueryKeys.auth.me, exact: true })).toBeUndefined();
    expect(h.store.getState().user).toEqual(h.base);
  });

  test('patches are sent one at a time in order and an older answer never hides a newer change', async () => {
    const h = harness(true);
    const first = h.mutate({ featureFlags: { a: true } });
    const second = h.mutate({ featureFlags: { b: true } });
    await h.settled();
    expect(h.sent.map((p) => p.patch)).toEqual([{ featureFlags: { a: true } }]);
    expect(h.flags()).toEqual({ a: true, b: true });
    h.sent[0]!.resolve(h.server({ a: true, b: false }));
    await first;
    expect(h.flags()).toEqual({ a: true, b: true });
    expect(h.cachedFlags()).toEqual({ a: true, b: true });
    await h.settled();
    expect(h.sent.map((p) => p.patch)).toEqual([{ featureFlags: { a: true } }, { featureFlags: { b: true } }]);
    h.sent[1]!.resolve(h.server({ a: true, b: true }));
    await second;
    expect(h.flags()).toEqual({ a: true, b: true });
  });

  type Outcome = 'resolve' | 'reject';
  test.each<[string, Outcome, Outcome, Record<string, boolean>]>([
    ['the first fails, the second succeeds', 'reject', 'resolve', { a: false, b: true }],
    ['the first succeeds, the second fails', 'resolve', 'reject', { a: true, b: false }],
    ['both fail', 'reject', 'reject', { a: false, b: false }],
  ])('two patches, %s: only the failed change is taken back', async (_name, firstOutcome, secondOutcome, expected) => {
    const h = harness(true);
    const first = h.mutate({ featureFlags: { a: true } });
    const second = h.mutate({ featureFlags: { b: true } });
    await h.settled();
    if (firstOutcome === 'resolve') h.sent[0]!.resolve(h.server({ a: true, b: false }));
    else h.sent[0]!.reject(503);
    await first;
    await h.settled();
    if (secondOutcome === 'resolve') h.sent[1]!.resolve(h.server({ a: firstOutcome === 'resolve', b: true }));
    else h.sent[1]!.reject(503);
    await second;
    expect(h.flags()).toEqual(expected);
    expect(h.cachedFlags()).toEqual(expected);
  });
});
