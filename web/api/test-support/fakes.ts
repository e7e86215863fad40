import { vi } from 'vitest';
import type { KeyValueStorage } from '../auth/browser-storage';
import type { Notification } from '../notifications/types';

/** An in-memory storage that several simulated tabs can share. */
export class MemoryStorage implements KeyValueStorage {
  readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

/** An unsigned token of the same three-part form as the auth service's, for subject `sub`. */
export function fakeAccessToken(sub: string, marker = 'a'): string {
  const part = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');
  return `${part({ alg: 'HS256' })}.${part({ sub, marker })}.sig-${marker}`;
}

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Headers;
  body: string | null;
}

type Route = (request: RecordedRequest) => Response | Promise<Response>;

/**
 * A fetch stand-in that records every request and answers by the first route
 * whose URL suffix (with method when given as "METHOD suffix") matches.
 */
export function installFakeFetch(routes: Record<string, Route>) {
  const requests: RecordedRequest[] = [];
  const fake = vi.fn(async (input: string | URL | Request, init: RequestInit = {}) => {
    const url = String(input);
    const request: RecordedRequest = {
      url,
      method: init.method ?? 'GET',
      headers: new Headers(init.headers),
      body: typeof init.body === 'string' ? init.body : null,
    };
    requests.push(request);
    const path = url.replace(/^https?:\/\/[^/]+/, '');
    for (const [pattern, route] of Object.entries(routes)) {
      const [method, suffix] = pattern.includes(' ') ? pattern.split(' ', 2) : [null, pattern];
      if ((method === null || method === request.method) && path.split('?')[0]!.endsWith(suffix!)) return route(request);
    }
    throw new Error(`unexpected request ${request.method} ${url}`);
  });
  vi.stubGlobal('fetch', fake);
  return { requests, fake };
}

/** A JSON response. */
export function json(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

/** The bearer token a recorded request carried. */
export function bearer(request: RecordedRequest): string | null {
  return request.headers.get('Authorization')?.replace(/^Bearer /, '') ?? null;
}

/** A delivered storage notification with the given id and time, and any other members given. */
export function notificationFixture(id: string, createdAt: string, extra: Partial<Notification> = {}): Notification {
  return { id, status: 'delivered', kind: 'storage', title: `t-${id}`, createdAt, ...extra };
}
