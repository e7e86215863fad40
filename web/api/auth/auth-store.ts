import type { AuthUser } from './auth-user';
import { StorageKeys, type BrowserStorage } from './browser-storage';
import type { TokenSet } from './tokens';

/** Where the session stands. */
export type AuthStatus = 'checking' | 'authenticated' | 'anonymous';

/** The session as views see it. */
export interface AuthState {
  status: AuthStatus;
  user: AuthUser | null;
  tokens: TokenSet | null;
  error: string | null;
}

/** Called synchronously with the new state after every change. */
export type AuthListener = (state: AuthState) => void;

/** The state with nobody signed in. */
export const ANONYMOUS_STATE: AuthState = { status: 'anonymous', user: null, tokens: null, error: null };

/**
 * The in-memory session of one page, mirrored to browser storage. Every
 * setter replaces the state object and notifies every listener synchronously.
 */
export class AuthStore {
  private state: AuthState;
  private readonly listeners = new Set<AuthListener>();
  readonly storage: BrowserStorage;

  constructor(storage: BrowserStorage, initial: AuthState) {
    this.storage = storage;
    this.state = initial;
  }

  getState = (): AuthState => this.state;

  subscribe = (listener: AuthListener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private replace(next: AuthState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener(next);
  }

  setStatus(status: AuthStatus): void {
    if (status !== this.state.status) this.replace({ ...this.state, status });
  }

  setSession(user: AuthUser, tokens: TokenSet): void {
    this.storage.writeJson(StorageKeys.user, user);
    this.storage.writeJson(StorageKeys.tokens, tokens);
    this.replace({ status: 'authenticated', user, tokens, error: null });
  }

  setTokens(tokens: TokenSet): void {
    this.storage.writeJson(StorageKeys.tokens, tokens);
    this.replace({ ...this.state, tokens });
  }

  setUser(user: AuthUser): void {
    this.storage.writeJson(StorageKeys.user, user);
    this.replace({ ...this.state, user, status: 'authenticated', error: null });
  }

  setError(message: string | null): void {
    this.replace({ ...this.state, error: message });
  }

  clearSession(): void {
    this.storage.remove(StorageKeys.tokens);
    this.storage.remove(StorageKeys.user);
    this.replace(ANONYMOUS_STATE);
  }
}
