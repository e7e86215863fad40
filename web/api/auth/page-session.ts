import { AuthSession } from './auth-session';
import { AuthStore } from './auth-store';
import { pageSessionStorage, pageStorage } from './browser-storage';
import { tryAcquireRefreshLease, withRefreshLease } from './refresh-lock';
import { beginSignIn } from './sign-in-state';
import { currentStartupPage, initialAuthState } from './startup';
import type { TokenSet } from './tokens';

const storage = pageStorage();
const signIns = pageSessionStorage();

/** This page's session store, started from the sign-in return or browser storage when the script loads. */
export const authStore: AuthStore = new AuthStore(storage, initialAuthState(storage, currentStartupPage(), signIns));

/** The `state` of a sign-in this page is about to start; call it just before navigating to the provider. */
export function startSignIn(): string {
  return beginSignIn(signIns);
}

/** Token access and signed requests over `authStore`. */
export const authSession: AuthSession = new AuthSession(authStore);

/** Sends a request signed with this page's access token (refreshing as needed). */
export const authorizedFetch: (input: string, init?: RequestInit) => Promise<Response> = authSession.authorizedFetch;

/** The stored token set, adopted into the store when it changed. */
export function syncTokensFromStorage(): TokenSet | null {
  return authSession.syncTokensFromStorage();
}

/** The access token when a usable one is held, else null. */
export function currentValidAccessToken(): string | null {
  return authSession.currentValidAccessToken();
}

/** A fresh access token or null; one refresh per page at a time. */
export function refreshAccessToken(): Promise<string | null> {
  return authSession.refreshAccessToken();
}

/** The token to sign a request with, refreshed first when close to expiry. */
export function tokenForRequest(): Promise<string | null> {
  return authSession.tokenForRequest();
}

/** Tries to take this origin's refresh lease in the page's storage; returns the lease id or null. */
export function tryAcquireRefreshLock(): Promise<string | null> {
  return tryAcquireRefreshLease(storage);
}

/** Runs `task` under this origin's refresh lease, polling with `poll` while another page holds it. */
export function withRefreshLock<T>(task: () => Promise<T | null>, poll: () => T | null): Promise<T | null> {
  return withRefreshLease(storage, task, poll);
}
