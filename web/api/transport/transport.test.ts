import { describe, expect, test, vi } from 'vitest';
import { ApiClientError, BackendClientError, errorFactory, storageFaultMessage } from './errors';
import { fetchJson } from './fetch-json';
import { QueryKeys } from './query-keys';
import { shouldRetryQuery } from './query-client';
import { SERVICE_ORIGIN } from '../../build-settings';
import {
  authUrl,
  chooseServiceBase,
  effectiveServiceOrigin,
  resolveServiceBase,
  serviceSetting,
  storageBaseUrl,
  type PageLocation,
  type ServiceName,
} from './service-urls';

function answer(status: number, body: string | null, headers?: HeadersInit) {
  return vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status, headers }));
}

describe('fetchJson', () => {
  test.each([
    ['204 without body', 204, null, null],
    ['empty 200', 200, '', null],
    ['JSON 200', 200, '{"a":[1]}', { a: [1] }],
    ['non-JSON 200', 200, 'ok then', { message: 'ok then' }],
  ])('a success (%s) returns the parsed body', async (_name, status, body, expected) => {
    await expect(fetchJson('http://x/y', {}, { fetcher: answer(status, body) })).resolves.toEqual(expected);
  });

  test.each([
    ['plain-text 500', 500, 'Internal failure', { statusCode: 500, message: 'Internal failure', code: undefined }],
    [
      'JSON 404',
      404,
      '{"error":"not_found","message":"Нет такой заметки","details":{"id":"n1"}}',
      { statusCode: 404, message: 'Нет такой заметки', code: 'not_found', details: { id: 'n1' } },
    ],
    ['JSON array 502', 502, '[1,2]', { statusCode: 502, message: 'Request failed with status 502', code: undefined }],
    ['empty 503', 503, '', { statusCode: 503, message: 'Request failed with status 503' }],
    ['JSON with null message', 409, '{"message":null,"error":"version_conflict"}', { message: 'Request failed with status 409', code: 'version_conflict' }],
  ])('a failure (%s) throws with status, message, code and details', async (_name, status, body, expected) => {
    const error = await fetchJson('http://x/y', {}, { fetcher: answer(status, body) }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiClientError);
    expect(error).toMatchObject(expected);
  });

  test('the createError factory decides the error type', async () => {
    const error = await fetchJson('http://x', {}, { fetcher: answer(500, 'x'), createError: errorFactory(BackendClientError) }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BackendClientError);
    expect((error as Error).name).toBe('BackendClientError');
  });

  test('Accept defaults to JSON and a caller-set Accept is kept; method and body pass through', async () => {
    const fetcher = answer(200, 'null');
    await fetchJson('http://x', { method: 'PUT', body: '{}', headers: { 'X-Other': '1' } }, { fetcher });
    await fetchJson('http://x', { headers: { accept: 'text/event-stream' } }, { fetcher });
    const [first, second] = fetcher.mock.calls.map(([, init]) => init!);
    expect(new Headers(first!.headers).get('Accept')).toBe('application/json');
    expect(new Headers(first!.headers).get('X-Other')).toBe('1');
    expect(first).toMatchObject({ method: 'PUT', body: '{}' });
    expect(new Headers(second!.headers).get('Accept')).toBe('text/event-stream');
  });

  test('network failures pass through unchanged', async () => {
    const failure = new TypeError('Failed to fetch');
    await expect(fetchJson('http://x', {}, { fetcher: () => Promise.reject(failure) })).rejects.toBe(failure);
  });
});

describe('shouldRetryQuery', () => {
  const api = (status: number) => new ApiClientError('x', { statusCode: status });
  test.each([
    [0, api(400), false],
    [0, api(401), false],
    [0, api(403), false],
    [0, api(404), false],
    [0, api(422), false],
    [0, api(500), true],
    [1, api(500), false],
    [0, api(409), true],
    [0, new TypeError('network'), true],
    [1, new TypeError('network'), false],
    [0, 'not an error', true],
  ])('after %i failures, %o → %s', (failures, error, expected) => {
    expect(shouldRetryQuery(failures, error)).toBe(expected);
  });
});

describe('service base URLs', () => {
  const loopbackPage = { hostname: '127.0.0.1', origin: 'http://127.0.0.1:5173' };
  const remotePage = { hostname: 'kov.example', origin: 'https://kov.example' };
  test.each<[ServiceName, typeof loopbackPage | null, string]>([
    ['stats', loopbackPage, 'http://localhost:8793'],
    ['stats', remotePage, 'https://kov.example/stats'],
    ['notifications', { hostname: 'localhost', origin: 'http://localhost:3000' }, 'http://localhost:8794'],
    ['notifications', remotePage, 'https://kov.example/notifications'],
    ['backend', null, 'http://localhost:8787'],
    ['backend', remotePage, 'https://kov.example'],
    ['auth', loopbackPage, 'http://localhost:8788'],
    ['ai', remotePage, 'https://kov.example'],
  ])('an empty setting for %s on %o resolves to %s', (service, page, expected) => {
    const { base, prefix } = resolveServiceBase(service, '  ', page);
    expect(base + prefix).toBe(expected);
  });

  test.each<[ServiceName, string]>([
    ['backend', 'https://svc.example/api'],
    ['auth', 'https://svc.example'],
    ['ai', 'https://svc.example'],
    ['stats', 'https://svc.example/stats'],
    ['notifications', 'https://svc.example/notifications'],
  ])('a service origin with trailing slashes gives %s the base %s on any page', (service, expected) => {
    for (const origin of ['https://svc.example', ' https://svc.example/// ']) {
      expect(resolveServiceBase(service, serviceSetting(service, origin), loopbackPage)).toEqual({ base: expected, prefix: '' });
    }
  });
});

describe('the desktop shell service origin', () => {
  test.each<[string, unknown, string]>([
    ['names its own server', { version: '0.1.0', serviceOrigin: 'http://127.0.0.1:41234' }, 'http://127.0.0.1:41234'],
    ['names none', { version: '0.1.0' }, SERVICE_ORIGIN],
    ['names a blank one', { version: '0.1.0', serviceOrigin: '  ' }, SERVICE_ORIGIN],
    ['is absent', undefined, SERVICE_ORIGIN],
  ])('wins over the build origin when it %s', (_, bridge, expected) => {
    vi.stubGlobal('__KOV_DESKTOP__', bridge);
    try {
      expect(effectiveServiceOrigin()).toBe(expected);
      expect(authUrl('/auth/providers')).toBe(`${expected}/auth/providers`);
      expect(storageBaseUrl()).toBe(`${expected}/api`);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('the services origin chosen for a page', () => {
  const built = 'http://127.0.0.1:8790';
  const served = (origin: string): PageLocation => {
    const url = new URL(origin);
    return { hostname: url.hostname, origin: url.origin, protocol: url.protocol };
  };
  const desktopPage: PageLocation = { hostname: 'app', origin: 'kov://app', protocol: 'kov:' };
  test.each<[string, PageLocation | null, string, boolean, ServiceName, string]>([
    // A page the services served talks to its own origin, whatever the address or proxy.
    ['served on a free port', served('http://127.0.0.1:41234'), '', false, 'auth', 'http://127.0.0.1:41234'],
    ['served under localhost', served('http://localhost:41234'), '', false, 'stats', 'http://localhost:41234/stats'],
    ['served on another address', served('http://192.168.1.5:8080'), '', false, 'notifications', 'http://192.168.1.5:8080/notifications'],
    ['behind a proxy', served('https://kov.example.org'), '', false, 'backend', 'https://kov.example.org'],
    // The desktop shell's origin wins, on its own page or any other.
    ['the desktop page with the shell origin', desktopPage, 'http://127.0.0.1:39001', false, 'stats', 'http://127.0.0.1:39001/stats'],
    ['a served page with a shell origin', served('http://127.0.0.1:41234'), 'http://127.0.0.1:39001/', false, 'auth', 'http://127.0.0.1:39001'],
    // Otherwise the build's origin.
    ['the desktop page of an older shell', desktopPage, '', false, 'auth', built],
    ['the development server', served('http://127.0.0.1:5173'), '', true, 'stats', `${built}/stats`],
    ['no page', null, '', false, 'backend', `${built}/api`],
  ])('%s', (_name, page, desktopOrigin, devServer, service, expected) => {
    const { base, prefix } = chooseServiceBase(service, { page, desktopOrigin, builtOrigin: built, devServer });
    expect(base + prefix).toBe(expected);
  });
});

describe('storage faults', () => {
  test.each<[string, unknown, string | null]>([
    ['a full disk in the server words', new BackendClientError('На сервере закончилось место.', { statusCode: 507, code: 'storage_full' }), 'На сервере закончилось место.'],
    ['a storage down in our words when the server sent none', new ApiClientError('', { statusCode: 503, code: 'storage_unavailable' }), 'Хранилище сейчас недоступно: изменения не сохранены.'],
    ['a storage down with an English message', new ApiClientError('Request failed with status 503', { statusCode: 503, code: 'storage_unavailable' }), 'Хранилище сейчас недоступно: изменения не сохранены.'],
    ['another 503', new ApiClientError('Сервер перегружен', { statusCode: 503, code: 'server_busy' }), null],
    ['no answer at all', new TypeError('Failed to fetch'), null],
  ])('%s', (_name, error, expected) => {
    expect(storageFaultMessage(error)).toBe(expected);
  });
});

describe('QueryKeys', () => {
  test('the note list key carries the trimmed search only when it is not blank', () => {
    expect(QueryKeys.backend.notes.listInfinite()).toEqual(['backend', 'notes', 'list-infinite']);
    expect(QueryKeys.backend.notes.listInfinite('   ')).toEqual(['backend', 'notes', 'list-infinite']);
    expect(QueryKeys.backend.notes.listInfinite(' план ')).toEqual(['backend', 'notes', 'list-infinite', { search: 'план' }]);
    expect(QueryKeys.backend.notes.detail('n 1')).toEqual(['backend', 'notes', 'detail', 'n 1']);
  });
});
