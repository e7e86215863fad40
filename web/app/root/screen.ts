import type { AuthState } from '../../api';

/** The three screens of the page. */
export type Screen = 'sign-in' | 'loading' | 'app';

/**
 * The screen for an auth state: sign-in while anonymous; the application once
 * the user's profile has a settings object (an empty one counts); else the
 * loading screen, while the profile loads or when it has no settings.
 */
export function chooseScreen(state: Pick<AuthState, 'status' | 'user'>): Screen {
  if (state.status === 'anonymous') return 'sign-in';
  const settings = state.user?.settings;
  return settings !== undefined && settings !== null ? 'app' : 'loading';
}
