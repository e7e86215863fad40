/** What a failed exchange carries besides its message. */
export interface ApiErrorInit {
  statusCode: number;
  code?: string;
  details?: unknown;
}

/** Builds the error a client throws; each client passes one for its own error type. */
export type ApiErrorFactory = (message: string, init: ApiErrorInit) => ApiClientError;

/** Base error of every service client: the HTTP status plus the service's `error` code and `details`. */
export class ApiClientError extends Error {
  readonly statusCode: number;
  readonly code?: string;
  readonly details?: unknown;

  constructor(message: string, init: ApiErrorInit) {
    super(message);
    this.name = 'ApiClientError';
    this.statusCode = init.statusCode;
    if (init.code !== undefined) this.code = init.code;
    if (init.details !== undefined) this.details = init.details;
  }
}

/** Failure of the auth service. */
export class AuthClientError extends ApiClientError {
  constructor(message: string, init: ApiErrorInit) {
    super(message, init);
    this.name = 'AuthClientError';
  }
}

/** Failure of the token refresh made on behalf of a signed request. */
export class RefreshRequestError extends ApiClientError {
  constructor(message: string, init: ApiErrorInit) {
    super(message, init);
    this.name = 'RefreshRequestError';
  }
}

/** Failure of the storage service. */
export class BackendClientError extends ApiClientError {
  constructor(message: string, init: ApiErrorInit) {
    super(message, init);
    this.name = 'BackendClientError';
  }
}

/** Failure of the notifications service. */
export class NotificationsClientError extends ApiClientError {
  constructor(message: string, init: ApiErrorInit) {
    super(message, init);
    this.name = 'NotificationsClientError';
  }
}

/** Failure of the AI service. */
export class AiClientError extends ApiClientError {
  constructor(message: string, init: ApiErrorInit) {
    super(message, init);
    this.name = 'AiClientError';
  }
}

/** Failure of the statistics service. */
export class StatsClientError extends ApiClientError {
  constructor(message: string, init: ApiErrorInit) {
    super(message, init);
    this.name = 'StatsClientError';
  }
}

/** A factory for `fetchJson` that builds errors of the given class. */
export function errorFactory(ErrorType: new (message: string, init: ApiErrorInit) => ApiClientError): ApiErrorFactory {
  return (message, init) => new ErrorType(message, init);
}

/** The service's words for a storage that cannot keep anything now, as the server names it. */
const STORAGE_FAULTS: Readonly<Record<string, string>> = {
  storage_full: 'На сервере закончилось место: изменения не сохранены.',
  storage_unavailable: 'Хранилище сейчас недоступно: изменения не сохранены.',
};

/**
 * The Russian message of a failure because the server's storage is full (507 `storage_full`) or
 * cannot be used now (503 `storage_unavailable`): the server's own words, or ours without them; null for
 * any other failure. The work stays where it is and is tried again.
 */
export function storageFaultMessage(error: unknown): string | null {
  if (!(error instanceof ApiClientError) || error.code === undefined) return null;
  const fallback = STORAGE_FAULTS[error.code];
  if (fallback === undefined) return null;
  return error.message.trim() !== '' && /[а-яё]/i.test(error.message) ? error.message : fallback;
}
