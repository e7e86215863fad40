import { createContext, useCallback, useContext, useEffect, useMemo, type ReactNode } from 'react';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import {
  authClient,
  authStore,
  endLocalSession,
  logoutMutation,
  startSignIn,
  useAuthState,
  useProfileQuery,
  type AuthStatus,
  type AuthUser,
} from '../../api/auth';
import { AuthClientError } from '../../api/transport';
import { errorText } from '../../lib/errors';

/** What views read of the session and the two things they can do with it. */
export interface AuthControllerValue {
  status: AuthStatus;
  user: AuthUser | null;
  error: string | null;
  /** Sends the whole window to the provider's sign-in, returning to this page. */
  login: (providerId: string) => void;
  /** Signs out locally at once and revokes the session on the server. */
  logout: () => void;
}

const AuthControllerContext = createContext<AuthControllerValue | null>(null);

/** The address the auth service sends the window back to: this page without its fragment. */
function returnAddress(): string {
  const { origin, pathname, search } = window.location;
  return origin + pathname + search;
}

/**
 * The session's lifecycle: leaves "checking" without a token, runs the
 * profile query, turns a profile 401 into sign-out and other failures into
 * `error`. Inactive, it only reads (for `useAuthController` inside a provider).
 */
function useAuthControllerState(active: boolean): AuthControllerValue {
  const state = useAuthState();
  const queryClient = useQueryClient();
  const hasToken = Boolean(state.tokens?.accessToken);
  const profile = useProfileQuery();
  const signOut = useMutation(logoutMutation(queryClient));

  useEffect(() => {
    if (active && state.status === 'checking' && !hasToken) authStore.setStatus('anonymous');
  }, [active, state.status, hasToken]);

  const profileError = profile.error;
  useEffect(() => {
    if (!active || profileError === null) return;
    if (profileError instanceof AuthClientError && profileError.statusCode === 401) authStore.clearSession();
    else authStore.setError(errorText(profileError, 'Сессия недоступна'));
  }, [active, profileError, profile.errorUpdatedAt]);

  const login = useCallback((providerId: string) => {
    window.location.assign(authClient.getAuthorizeUrl(providerId, returnAddress(), startSignIn()));
  }, []);
  const { mutate } = signOut;
  const logout = useCallback(() => mutate(endLocalSession()), [mutate]);

  return useMemo(
    () => ({ status: state.status, user: state.user, error: state.error, login, logout }),
    [state.status, state.user, state.error, login, logout],
  );
}

/** Runs the session's lifecycle for the tree below and gives it `useAuthController`. */
export function AuthController({ children }: { children?: ReactNode }) {
  const value = useAuthControllerState(true);
  return <AuthControllerContext.Provider value={value}>{children}</AuthControllerContext.Provider>;
}

/**
 * The session for a view: the nearest `AuthController`'s value, or, outside
 * one, this view runs the same lifecycle itself while mounted.
 */
export function useAuthController(): AuthControllerValue {
  const provided = useContext(AuthControllerContext);
  const own = useAuthControllerState(provided === null);
  return provided ?? own;
}
