import { acceptStoredUser } from './auth-user';
import type { AuthState } from './auth-store';
import { ANONYMOUS_STATE } from './auth-store';
import { StorageKeys, type BrowserStorage } from './browser-storage';
import { takeSignInState } from './sign-in-state';
import { asTokenSet, tokenSetFrom } from './tokens';

/** The parts of the page that start-up reads and rewrites; null when there is no page. */
export interface StartupPage {
  pathname: string;
  search: string;
  hash: string;
  replaceUrl(url: string): void;
}

const TOKEN_PARAMS = ['access_token', 'refresh_token', 'expires_in'] as const;
/** The fragment parameters of a sign-in return: the tokens and the sign-in's `state`. */
const RETURN_PARAMS = [...TOKEN_PARAMS, 'state'] as const;

/** The current page, or null without one. */
export function currentStartupPage(): StartupPage | null {
  if (typeof window === 'undefined' || !window.location) return null;
  const { location, history } = window;
  return {
    pathname: location.pathname,
    search: location.search,
    hash: location.hash,
    replaceUrl: (url) => history.replaceState(history.state, '', url),
  };
}

/**
 * Takes sign-in tokens out of the address fragment. The token parameters and
 * `state` are removed whenever any token parameter is present, so tokens never
 * linger in the address or history; they are used only when all three are
 * non-empty, the lifetime is a positive finite number and `state` is the nonce
 * of the sign-in this page started (so no other page can sign the user into
 * an account of its choosing).
 */
function takeFragmentTokens(page: StartupPage, signIns: BrowserStorage, now: number) {
  const fragment = new URLSearchParams(page.hash.replace(/^#/, ''));
  if (!TOKEN_PARAMS.some((name) => fragment.has(name))) return null;
  const accessToken = fragment.get('access_token') ?? '';
  const refreshToken = fragment.get('refresh_token') ?? '';
  const expiresInText = fragment.get('expires_in') ?? '';
  const expiresIn = expiresInText.trim() === '' ? Number.NaN : Number(expiresInText);
  const state = fragment.get('state');
  for (const name of RETURN_PARAMS) fragment.delete(name);
  const rest = fragment.toString();
  page.replaceUrl(page.pathname + page.search + (rest === '' ? '' : `#${rest}`));
  if (!takeSignInState(signIns, state)) return null;
  if (accessToken === '' || refreshToken === '' || !Number.isFinite(expiresIn) || expiresIn <= 0) return null;
  return tokenSetFrom(accessToken, refreshToken, expiresIn, now);
}

/**
 * The session a page starts with: tokens from a sign-in return in the
 * fragment (stored at once), else tokens and the matching profile from
 * browser storage, else anonymous. `signIns` holds the pending sign-in's
 * nonce (the page's session storage).
 */
export function initialAuthState(
  storage: BrowserStorage,
  page: StartupPage | null,
  signIns: BrowserStorage,
  now: number = Date.now(),
): AuthState {
  const fragmentTokens = page === null ? null : takeFragmentTokens(page, signIns, now);
  if (fragmentTokens !== null) {
    storage.writeJson(StorageKeys.tokens, fragmentTokens);
    return { status: 'checking', user: null, tokens: fragmentTokens, error: null };
  }
  const stored = asTokenSet(storage.readJson(StorageKeys.tokens));
  if (stored === null) return ANONYMOUS_STATE;
  const user = acceptStoredUser(storage.readJson(StorageKeys.user), stored.accessToken);
  return { status: 'checking', user, tokens: stored, error: null };
}
