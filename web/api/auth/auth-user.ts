import { isRecord } from '../transport/fetch-json';
import { tokenSubject } from './tokens';

/** The user's stored preferences; known members are `featureFlags` and `editor`. */
export type UserSettings = Record<string, unknown> & {
  featureFlags?: Record<string, boolean>;
  editor?: { widthPx?: number; focusBlurEnabled?: boolean } & Record<string, unknown>;
};

/** The signed-in user's profile as the auth service returns it. */
export interface AuthUser {
  id: string;
  email: string;
  name?: string | null;
  displayName?: string | null;
  avatarUrl?: string | null;
  settings?: UserSettings | null;
  [member: string]: unknown;
}

function optionalText(value: unknown): boolean {
  return value === undefined || value === null || typeof value === 'string';
}

/**
 * A stored profile accepted only when its fields have their types and its id
 * is the subject of the given access token; otherwise null.
 */
export function acceptStoredUser(value: unknown, accessToken: string): AuthUser | null {
  if (!isRecord(value)) return null;
  const { id, email, name, displayName, avatarUrl, settings } = value;
  if (typeof id !== 'string' || id === '' || typeof email !== 'string' || email === '') return null;
  if (!optionalText(name) || !optionalText(displayName) || !optionalText(avatarUrl)) return null;
  if (settings !== undefined && settings !== null && !isRecord(settings)) return null;
  if (tokenSubject(accessToken) !== id) return null;
  return value as AuthUser;
}
