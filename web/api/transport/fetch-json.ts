import { ApiClientError, type ApiErrorFactory } from './errors';

/** Performs one HTTP exchange; the platform's fetch or `authorizedFetch`. */
export type Fetcher = (input: string, init?: RequestInit) => Promise<Response>;

/** Options of `fetchJson`. */
export interface FetchJsonOptions {
  fetcher?: Fetcher;
  createError?: ApiErrorFactory;
}

/** True for a JSON object: not null and not an array. */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Reads a body leniently: empty text gives null, JSON gives its value, and any
 * other text gives `{ message: text }`. Never fails on content.
 */
export async function readResponseBody(response: Response): Promise<unknown> {
  const text = await response.text();
  if (text === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return { message: text };
  }
}

const defaultCreateError: ApiErrorFactory = (message, init) => new ApiClientError(message, init);

/** Request headers with `Accept: application/json` added unless the caller set an `Accept` of its own. */
function withAccept(headers: HeadersInit | undefined): Headers {
  const result = new Headers(headers);
  if (!result.has('Accept')) result.set('Accept', 'application/json');
  return result;
}

/**
 * Sends a JSON request and returns the parsed body of a 2xx answer unchanged.
 * Any other status throws the error that `createError` builds, carrying the
 * status and, when the body is a JSON object, its `message`, `error` and `details`.
 * Network failures and aborts pass through untouched.
 */
export async function fetchJson<T = unknown>(url: string, init: RequestInit = {}, options: FetchJsonOptions = {}): Promise<T> {
  const fetcher: Fetcher = options.fetcher ?? ((input, requestInit) => fetch(input, requestInit));
  const response = await fetcher(url, { ...init, headers: withAccept(init.headers) });
  const body = await readResponseBody(response);
  if (response.ok) return body as T;
  const errorBody = isRecord(body) ? body : null;
  const serverMessage = errorBody?.message;
  const message =
    serverMessage !== undefined && serverMessage !== null
      ? String(serverMessage)
      : `Request failed with status ${response.status}`;
  const createError = options.createError ?? defaultCreateError;
  throw createError(message, {
    statusCode: response.status,
    code: typeof errorBody?.error === 'string' ? errorBody.error : undefined,
    details: errorBody?.details,
  });
}
