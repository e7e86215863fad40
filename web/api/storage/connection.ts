import { ApiClientError, BackendClientError } from '../transport/errors';
import type { StorageSession } from './wire';

/** The storage connection as the workspace shows it. */
export type StorageConnectionStatus = 'checking' | 'connected' | 'disconnected' | 'server-error' | 'unreachable';

/** The connection state with the session's other members (`storageMode` ...). */
export interface StorageConnection {
  status: StorageConnectionStatus;
  authenticated: boolean;
  storageMode?: string;
  [member: string]: unknown;
}

/** A server failure to show on the server-error screen. */
export interface ServerErrorInfo {
  statusCode: number;
  message: string;
  code?: string;
  source: 'session' | 'notes';
}

/** What the connection rules read of a query. */
export interface QueryView<T> {
  data: T | undefined;
  error: unknown;
  isLoading: boolean;
}

const MESSAGE_LIMIT = 180;

/** The server error of a failed query: only a storage error with status 5xx counts. */
export function serverErrorFromQuery(error: unknown, source: ServerErrorInfo['source']): ServerErrorInfo | null {
  if (!(error instanceof BackendClientError) || error.statusCode < 500 || error.statusCode > 599) return null;
  const collapsed = error.message.replace(/\s+/g, ' ').trim();
  const unusable = collapsed === '' || collapsed.length > MESSAGE_LIMIT || /<html|<!DOCTYPE/i.test(collapsed);
  const info: ServerErrorInfo = {
    statusCode: error.statusCode,
    message: unusable ? `Сервер вернул HTTP ${error.statusCode}.` : collapsed,
    source,
  };
  if (error.code !== undefined) info.code = error.code;
  return info;
}

/** Whether a request got no answer at all (no network, nothing listening): not a refusal, and not given up on purpose. */
export function isUnreachableError(error: unknown): boolean {
  if (error === null || error === undefined || error instanceof ApiClientError) return false;
  return !(error instanceof DOMException && error.name === 'AbortError');
}

/** The connection state from the session query, by the first rule that applies. */
export function connectionFromSessionQuery(query: QueryView<StorageSession>): StorageConnection {
  if (query.data === undefined && query.isLoading) return { status: 'checking', authenticated: false };
  if (query.data !== undefined) {
    const authenticated = query.data.authenticated === true;
    return { ...query.data, status: authenticated ? 'connected' : 'disconnected', authenticated };
  }
  if (serverErrorFromQuery(query.error, 'session') !== null) return { status: 'server-error', authenticated: false };
  if (isUnreachableError(query.error)) return { status: 'unreachable', authenticated: false };
  return { status: 'disconnected', authenticated: false };
}

/** The server error the workspace shows: the session's while it has no answer, else the note list's while connected. */
export function workspaceServerError(session: QueryView<StorageSession>, notesListError: unknown): ServerErrorInfo | null {
  if (session.data === undefined) return serverErrorFromQuery(session.error, 'session');
  if (session.data.authenticated !== true) return null;
  return serverErrorFromQuery(notesListError, 'notes');
}
