import { StorageKeys, type BrowserStorage } from './browser-storage';

/** 128 random bits as hex. */
function randomNonce(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/**
 * Starts a sign-in: makes a fresh random nonce and keeps it in `storage` (the
 * page's session storage) until the sign-in returns. The nonce goes to the
 * provider as `state` and must come back with the tokens.
 */
export function beginSignIn(storage: BrowserStorage, nonce: string = randomNonce()): string {
  storage.write(StorageKeys.signInState, nonce);
  return nonce;
}

/**
 * Whether a returned `state` is the nonce of the sign-in this page started.
 * The pending nonce is used up either way, so a return is accepted once.
 */
export function takeSignInState(storage: BrowserStorage, state: string | null): boolean {
  const pending = storage.read(StorageKeys.signInState);
  storage.remove(StorageKeys.signInState);
  return pending !== null && pending !== '' && state === pending;
}
