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
