import { AuthClientError, errorFactory } from '../transport/errors';
import { fetchJson, isRecord, type Fetcher } from '../transport/fetch-json';
import { authUrl, pathSegment } from '../transport/service-urls';
import type { AuthUser, UserSettings } from './auth-user';
import { authorizedFetch } from './page-session';

/** A sign-in provider offered by the auth service. */
export interface AuthProvider {
  id: string;
  [member: string]: unknown;
}

const createError = errorFactory(AuthClientError);

function userOf(body: unknown, missingMessage: string): AuthUser {
  const user = isRecord(body) ? body.user : undefined;
  if (!isRecord(user) || typeof user.id !== 'string' || typeof user.email !== 'string') {
    throw new AuthClientError(missingMessage, { statusCode: 500 });
  }
  return user as AuthUser;
}

/** Client of the auth service; failures are `AuthClientError`. */
export class AuthClient {
  private readonly signedFetch: Fetcher;

  constructor(signedFetch: Fetcher = authorizedFetch) {
    this.signedFetch = signedFetch;
  }

  /** The address to send the window to for signing in with a provider; `state` comes back with the tokens. */
  getAuthorizeUrl(providerId: string, redirectUrl: string, state?: string): string {
    const query = new URLSearchParams({ redirect: redirectUrl });
    if (state !== undefined) query.set('state', state);
    return `${authUrl(`/auth/${pathSegment(providerId)}/start`)}?${query}`;
  }

  /** The providers on offer (empty when the answer holds none). */
  async listProviders(signal?: AbortSignal): Promise<AuthProvider[]> {
    const body = await fetchJson<unknown>(authUrl('/auth/providers'), { signal }, { createError });
    const providers = isRecord(body) ? body.providers : undefined;
    return Array.isArray(providers) ? (providers as AuthProvider[]) : [];
  }

  /** The signed-in user's profile. */
  async getMe(signal?: AbortSignal): Promise<AuthUser> {
    const body = await fetchJson<unknown>(authUrl('/auth/me'), { signal }, { fetcher: this.signedFetch, createError });
    return userOf(body, 'Me response missing user');
  }

  /** Sends a partial settings object; answers the whole updated profile. */
  async updateSettings(patch: Partial<UserSettings>): Promise<AuthUser> {
    const body = await fetchJson<unknown>(
      authUrl('/auth/me/settings'),
      { method: 'PATCH', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ settings: patch }) },
      { fetcher: this.signedFetch, createError },
    );
    return userOf(body, 'Settings response missing user');
  }

  /** Revokes a refresh token; any answer body is ignored. */
  async logout(refreshToken: string): Promise<void> {
    await fetchJson<unknown>(
      authUrl('/auth/logout'),
      { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ refreshToken }) },
      { createError },
    );
  }
}

/** The page's shared auth client. */
export const authClient: AuthClient = new AuthClient();
