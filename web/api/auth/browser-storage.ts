/** The subset of the page's key-value storage that the session uses. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/**
 * Browser storage that never throws: when it cannot be reached every read
 * yields nothing and every write or removal is skipped.
 */
export class BrowserStorage {
  private readonly open: () => KeyValueStorage | null;

  constructor(open: () => KeyValueStorage | null) {
    this.open = open;
  }

  private reach(): KeyValueStorage | null {
    try {
      return this.open();
    } catch {
      return null;
    }
  }

  /** Whether the storage can be reached at all. */
  available(): boolean {
    return this.reach() !== null;
  }

  /** The stored text, or null. */
  read(key: string): string | null {
    try {
      return this.reach()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  /** The stored JSON value, or undefined when absent or not JSON. */
  readJson(key: string): unknown {
    const text = this.read(key);
    if (text === null) return undefined;
    try {
      return JSON.parse(text) as unknown;
    } catch {
      return undefined;
    }
  }

  write(key: string, value: string): void {
    try {
      this.reach()?.setItem(key, value);
    } catch {
      // full or blocked storage: the value lives only in memory
    }
  }

  writeJson(key: string, value: unknown): void {
    this.write(key, JSON.stringify(value));
  }

  remove(key: string): void {
    try {
      this.reach()?.removeItem(key);
    } catch {
      // blocked storage: nothing to remove
    }
  }
}

/** The page's own persistent storage, or nothing without a page. */
export function pageStorage(): BrowserStorage {
  return new BrowserStorage(() => (typeof window === 'undefined' ? null : window.localStorage));
}

/** The page's session storage (this tab only, kept across its navigations), or nothing without a page. */
export function pageSessionStorage(): BrowserStorage {
  return new BrowserStorage(() => (typeof window === 'undefined' ? null : window.sessionStorage));
}

/** Browser-storage keys shared by every page of the origin; `signInState` lives in session storage. */
export const StorageKeys = {
  tokens: 'kov.auth.tokens',
  user: 'kov.auth.user',
  refreshLock: 'kov.auth.refresh-lock',
  signInState: 'kov.auth.sign-in-state',
} as const;
