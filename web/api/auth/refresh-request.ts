import { errorFactory, RefreshRequestError } from '../transport/errors';
import { fetchJson, isRecord } from '../transport/fetch-json';
import { authUrl } from '../transport/service-urls';
import type { AuthUser } from './auth-user';
import { tokenSetFrom, type TokenSet } from './tokens';

/** A successful refresh: the profile and the new tokens. */
export interface RefreshResult {
  user: AuthUser;
  tokens: TokenSet;
}

/**
 * Exchanges a refresh token for new tokens (plain fetch). Failures are
 * `RefreshRequestError`; an answer without the needed members is one with status 500.
 */
export async function postRefresh(refreshToken: string): Promise<RefreshResult> {
  const body = await fetchJson<unknown>(
    authUrl('/auth/refresh'),
    { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ refreshToken }) },
    { createError: errorFactory(RefreshRequestError) },
  );
  if (
    !isRecord(body) ||
    typeof body.accessToken !== 'string' ||
    typeof body.refreshToken !== 'string' ||
    typeof body.expiresIn !== 'number' ||
    !body.user
  ) {
    throw new RefreshRequestError('Refresh response is malformed', { statusCode: 500 });
  }
  return {
    user: body.user as AuthUser,
    tokens: tokenSetFrom(body.accessToken, body.refreshToken, body.expiresIn, Date.now()),
  };
}
