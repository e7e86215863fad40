import { isRecord } from '../transport/fetch-json';

/** The tokens of a signed-in session; `expiresAt` in epoch milliseconds. */
export interface TokenSet {
  accessToken: string;
  refreshToken: string;
  expiresAt: number;
}

/** A token is used only while it has more than this left before expiry. */
export const EXPIRY_MARGIN_MS = 30_000;

/** The value as a token set, or null unless all three fields have their types. */
export function asTokenSet(value: unknown): TokenSet | null {
  if (!isRecord(value)) return null;
  const { accessToken, refreshToken, expiresAt } = value;
  if (typeof accessToken !== 'string' || typeof refreshToken !== 'string' || typeof expiresAt !== 'number') return null;
  return { accessToken, refreshToken, expiresAt };
}

/** A token set that expires `expiresInSeconds` from `now`. */
export function tokenSetFrom(accessToken: string, refreshToken: string, expiresInSeconds: number, now: number): TokenSet {
  return { accessToken, refreshToken, expiresAt: now + Math.max(0, expiresInSeconds) * 1000 };
}

/** Whether the set's access token is still usable by the expiry margin. */
export function isTokenUsable(tokens: TokenSet, now: number): boolean {
  return tokens.accessToken !== '' && tokens.expiresAt - EXPIRY_MARGIN_MS > now;
}

/** Whether two sets hold the same three values. */
export function sameTokens(a: TokenSet | null, b: TokenSet | null): boolean {
  if (a === null || b === null) return a === b;
  return a.accessToken === b.accessToken && a.refreshToken === b.refreshToken && a.expiresAt === b.expiresAt;
}

function decodeBase64Url(part: string): string {
  const base64 = part.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

/** The `sub` of an access token's middle part, or null when it cannot be read or is not a non-empty text. */
export function tokenSubject(accessToken: string): string | null {
  const middle = accessToken.split('.')[1];
  if (middle === undefined) return null;
  try {
    const payload = JSON.parse(decodeBase64Url(middle)) as unknown;
    const sub = isRecord(payload) ? payload.sub : undefined;
    return typeof sub === 'string' && sub !== '' ? sub : null;
  } catch {
    return null;
  }
}
