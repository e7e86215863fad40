import { mutationOptions, queryOptions, useMutation, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { QueryKeys } from '../transport/query-keys';
import { authClient, type AuthClient } from './auth-client';
import type { AuthStore } from './auth-store';
import type { AuthUser } from './auth-user';
import { authStore } from './page-session';
import { SettingsSync, type SettingsPatch } from './settings-sync';
import { useAuthState } from './use-auth-state';

const syncs = new WeakMap<QueryClient, SettingsSync>();

/** The settings bookkeeping shared by everything that uses one cache. */
function settingsSyncFor(queryClient: QueryClient): SettingsSync {
  let sync = syncs.get(queryClient);
  if (sync === undefined) {
    sync = new SettingsSync();
    syncs.set(queryClient, sync);
  }
  return sync;
}

/**
 * The profile query (`auth.me`): always asks the server when a view mounts;
 * its answer becomes the store's user (with any settings patch still in
 * flight kept on top).
 */
export function profileQuery(queryClient: QueryClient, client: AuthClient = authClient, store: AuthStore = authStore) {
  return queryOptions({
    queryKey: QueryKeys.auth.me,
    queryFn: async ({ signal }): Promise<AuthUser> => {
      const user = settingsSyncFor(queryClient).overlay(await client.getMe(signal));
      store.setUser(user);
      return user;
    },
    staleTime: 0,
    refetchOnMount: 'always',
  });
}

/** Runs the profile query while the session holds an access token. */
export function useProfileQuery() {
  const queryClient = useQueryClient();
  const { tokens } = useAuthState();
  return useQuery({ ...profileQuery(queryClient), enabled: Boolean(tokens?.accessToken) });
}

interface SettingsContext {
  id: number;
}

/**
 * Optimistic settings change: the merged profile shows at once; patches are
 * sent one at a time in order; each answer is shown with the patches still
 * pending on top; a failure takes back only its own patch.
 */
export function updateSettingsMutation(queryClient: QueryClient, client: AuthClient = authClient, store: AuthStore = authStore) {
  const sync = settingsSyncFor(queryClient);
  const show = (profile: AuthUser | null | undefined) => {
    if (!profile) return;
    store.setUser(profile);
    queryClient.setQueryData(QueryKeys.auth.me, profile);
  };
  return mutationOptions<AuthUser, Error, SettingsPatch, SettingsContext>({
    mutationKey: ['auth', 'settings'],
    scope: { id: 'auth.settings' },
    onMutate: (patch) => {
      void queryClient.cancelQueries({ queryKey: QueryKeys.auth.me, exact: true });
      const { id, shown } = sync.begin(patch, queryClient.getQueryData<AuthUser>(QueryKeys.auth.me), store.getState().user);
      show(shown);
      return { id };
    },
    mutationFn: (patch) => client.updateSettings(patch),
    onSuccess: (answer, _patch, context) => {
      show(sync.succeed(context.id, answer));
    },
    onError: (_error, _patch, context) => {
      if (context === undefined) return;
      const { cached, storeUser } = sync.fail(context.id);
      if (cached === undefined) queryClient.removeQueries({ queryKey: QueryKeys.auth.me, exact: true });
      else queryClient.setQueryData(QueryKeys.auth.me, cached);
      if (storeUser !== null) store.setUser(storeUser);
    },
  });
}

/** `updateSettingsMutation` bound to the cache in context. */
export function useUpdateSettingsMutation() {
  return useMutation(updateSettingsMutation(useQueryClient()));
}

/**
 * Signs out locally at once: clears the session and returns the refresh
 * token it held, for `logoutMutation` to revoke.
 */
export function endLocalSession(store: AuthStore = authStore): string | null {
  const refreshToken = store.getState().tokens?.refreshToken ?? null;
  store.clearSession();
  return refreshToken;
}

/**
 * Revokes a refresh token on the server (failures ignored); when it settles
 * every cached query of the account is removed. The sign-in providers are
 * no one's: the sign-in screen, shown at once, keeps observing them, so they
 * stay and are read again.
 */
export function logoutMutation(queryClient: QueryClient, client: AuthClient = authClient) {
  return mutationOptions<void, Error, string | null>({
    mutationKey: ['auth', 'logout'],
    mutationFn: async (refreshToken) => {
      if (refreshToken) await client.logout(refreshToken).catch(() => undefined);
    },
    onSettled: () => {
      const providers = QueryKeys.auth.providers;
      queryClient.removeQueries({ predicate: (query) => query.queryKey[0] !== providers[0] || query.queryKey[1] !== providers[1] });
      void queryClient.invalidateQueries({ queryKey: providers });
    },
  });
}
