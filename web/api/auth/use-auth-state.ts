import { useSyncExternalStore } from 'react';
import type { AuthState } from './auth-store';
import { authStore } from './page-session';

/** The page's session state; the view re-renders on every change. */
export function useAuthState(): AuthState {
  return useSyncExternalStore(authStore.subscribe, authStore.getState, authStore.getState);
}
