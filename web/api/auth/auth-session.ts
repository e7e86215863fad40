import { RefreshRequestError } from '../transport/errors';
import type { AuthStore } from './auth-store';
import { StorageKeys } from './browser-storage';
import { withRefreshLease } from './refresh-lock';
import { postRefresh } from './refresh-request';
import { asTokenSet, EXPIRY_MARGIN_MS, isTokenUsable, sameTokens, type TokenSet } from './tokens';

const TERMINAL_REFRESH_STATUSES = new Set([400, 401, 403, 422]);

/**
 * Token access and signed requests for one page's store. Token reads go
 * through browser storage first, so a refresh made by another tab is adopted;
 * at most one refresh is in flight per page, and one per origin under the lease.
 */
export class AuthSession {
  readonly store: AuthStore;
  private pendingRefresh: Promise<string | null> | null = null;

  constructor(store: AuthStore) {
    this.store = store;
  }

  /** Adopts the stored token set when it differs from the state's; returns it, or null when none is stored. */
  syncTokensFromStorage(): TokenSet | null {
    const stored = asTokenSet(this.store.storage.readJson(StorageKeys.tokens));
    if (stored === null) return null;
    if (!sameTokens(this.store.getState().tokens, stored)) this.store.setTokens(stored);
    return stored;
  }

  /** The access token when one is held that is usable by the expiry margin, else null. */
  currentValidAccessToken(): string | null {
    this.syncTokensFromStorage();
    const tokens = this.store.getState().tokens;
    return tokens !== null && isTokenUsable(tokens, Date.now()) ? tokens.accessToken : null;
  }

  /** The token to sign a request with, refreshing first when it is close to expiry. */
  async tokenForRequest(): Promise<string | null> {
    const tokens = this.syncTokensFromStorage() ?? this.store.getState().tokens;
    if (tokens === null) return null;
    if (tokens.expiresAt - EXPIRY_MARGIN_MS <= Date.now()) return this.refreshAccessToken();
    return tokens.accessToken;
  }

  /** A fresh access token or null; concurrent callers share one refresh. */
  refreshAccessToken(): Promise<string | null> {
    if (this.pendingRefresh !== null) return this.pendingRefresh;
    const valid = this.currentValidAccessToken();
    const refresh =
      valid !== null
        ? Promise.resolve(valid)
        : withRefreshLease(this.store.storage, () => this.refreshTask(), () => this.currentValidAccessToken());
    const pending = refresh.finally(() => {
      if (this.pendingRefresh === pending) this.pendingRefresh = null;
    });
    this.pendingRefresh = pending;
    return pending;
  }

  private async refreshTask(): Promise<string | null> {
    const valid = this.currentValidAccessToken();
    if (valid !== null) return valid;
    const refreshToken = (this.syncTokensFromStorage() ?? this.store.getState().tokens)?.refreshToken;
    if (!refreshToken) return null;
    try {
      const { user, tokens } = await postRefresh(refreshToken);
      if (this.store.getState().user !== null) this.store.setTokens(tokens);
      else this.store.setSession(user, tokens);
      return tokens.accessToken;
    } catch (error) {
      if (error instanceof RefreshRequestError && TERMINAL_REFRESH_STATUSES.has(error.statusCode)) {
        this.store.clearSession();
        return null;
      }
      throw error;
    }
  }

  /**
   * Sends a request signed with the current access token; on a 401 it
   * refreshes and sends it once more. HTTP statuses never throw; network
   * failures and non-terminal refresh failures do. A `keepalive` request
   * (sent as the page goes) is signed with the token held and sent once:
   * the page may be gone before any refresh answers.
   */
  authorizedFetch = async (input: string, init: RequestInit = {}): Promise<Response> => {
    if (init.keepalive === true) return fetch(input, signed(init, this.currentValidAccessToken() ?? this.store.getState().tokens?.accessToken ?? null));
    const token = (await this.tokenForRequest()) ?? this.store.getState().tokens?.accessToken ?? null;
    const first = await fetch(input, signed(init, token));
    if (first.status !== 401) return first;
    const refreshed = await this.refreshAccessToken();
    if (refreshed === null) return first;
    await first.body?.cancel().catch(() => undefined);
    return fetch(input, signed(init, refreshed));
  };
}

function signed(init: RequestInit, token: string | null): RequestInit {
  const headers = new Headers(init.headers);
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return { ...init, headers };
}
