import { authorizedFetch } from '../auth/page-session';
import { BackendClientError, errorFactory } from '../transport/errors';
import { readResponseBody, isRecord, type Fetcher } from '../transport/fetch-json';
import { storageBaseUrl } from '../transport/service-urls';

const createError = errorFactory(BackendClientError);

/** How far a download has come; `total` is null when the server did not say. */
export interface TransferProgress {
  readonly received: number;
  readonly total: number | null;
}

/** The whole account as the export archive, with the name the server gave it. */
export interface ExportArchive {
  readonly blob: Blob;
  readonly fileName: string;
}

async function failure(response: Response): Promise<BackendClientError> {
  const body = await readResponseBody(response);
  const message = isRecord(body) && typeof body.message === 'string' ? body.message : `Request failed with status ${response.status}`;
  return createError(message, { statusCode: response.status, code: isRecord(body) && typeof body.error === 'string' ? body.error : undefined });
}

function fileNameOf(disposition: string | null): string {
  const match = disposition?.match(/filename="([^"]+)"/);
  return match?.[1] ?? 'kov-export.zip';
}

/**
 * Downloads `GET /export`, reporting progress as bytes arrive; fails with
 * `BackendClientError` on an error answer.
 */
export async function downloadExport(onProgress: (progress: TransferProgress) => void, fetcher: Fetcher = authorizedFetch, baseUrl: string = storageBaseUrl()): Promise<ExportArchive> {
  const response = await fetcher(`${baseUrl.replace(/\/+$/, '')}/export`, { credentials: 'include' });
  if (!response.ok) throw await failure(response);
  const sizeHeader = response.headers.get('X-Archive-Size');
  const total = sizeHeader !== null && /^\d+$/.test(sizeHeader) ? Number(sizeHeader) : null;
  const parts: BlobPart[] = [];
  let received = 0;
  onProgress({ received, total });
  const reader = response.body?.getReader();
  if (reader) {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      received += value.byteLength;
      onProgress({ received, total });
    }
  } else {
    const whole = await response.arrayBuffer();
    parts.push(whole);
    received = whole.byteLength;
    onProgress({ received, total });
  }
  return { blob: new Blob(parts, { type: 'application/zip' }), fileName: fileNameOf(response.headers.get('Content-Disposition')) };
}

/** One file an import could not take, with the reason. */
export interface ImportFileError {
  readonly file: string;
  readonly message: string;
}

/** The server's account of an import job. */
export interface ImportJob {
  readonly state: 'running' | 'done' | 'failed';
  readonly done: number;
  readonly total: number;
  readonly imported: number;
  readonly skipped: number;
  readonly errors: readonly ImportFileError[];
  readonly notes: readonly string[];
}

/** The media type an import sends for a picked file, by its name; null for files it does not take. */
export function importMediaType(fileName: string): string | null {
  const lower = fileName.toLowerCase();
  if (lower.endsWith('.zip')) return 'application/zip';
  if (lower.endsWith('.md') || lower.endsWith('.markdown')) return 'text/markdown';
  if (lower.endsWith('.json')) return 'application/json';
  return null;
}

function readImportJob(body: unknown): ImportJob {
  if (!isRecord(body) || (body.state !== 'running' && body.state !== 'done' && body.state !== 'failed')) {
    throw createError('Storage answer is malformed: import job without a state', { statusCode: 500 });
  }
  const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
  const errors = Array.isArray(body.errors)
    ? body.errors.filter(isRecord).map((error) => ({ file: String(error.file ?? ''), message: String(error.message ?? '') }))
    : [];
  return {
    state: body.state,
    done: count(body.done),
    total: count(body.total),
    imported: count(body.imported),
    skipped: count(body.skipped),
    errors,
    notes: Array.isArray(body.notes) ? body.notes.filter((id): id is string => typeof id === 'string') : [],
  };
}

/** Sends a file to `POST /import`; the id of the job that imports it. */
export async function startImport(file: Blob, mediaType: string, fileName: string, fetcher: Fetcher = authorizedFetch, baseUrl: string = storageBaseUrl()): Promise<string> {
  const response = await fetcher(`${baseUrl.replace(/\/+$/, '')}/import?name=${encodeURIComponent(fileName)}`, {
    method: 'POST',
    credentials: 'include',
    headers: { 'Content-Type': mediaType },
    body: file,
  });
  if (!response.ok) throw await failure(response);
  const body = await readResponseBody(response);
  if (!isRecord(body) || typeof body.importId !== 'string') throw createError('Storage answer is malformed: no importId', { statusCode: 500 });
  return body.importId;
}

/** The import job's state from `GET /import/{importId}`. */
export async function getImportJob(importId: string, fetcher: Fetcher = authorizedFetch, baseUrl: string = storageBaseUrl()): Promise<ImportJob> {
  const response = await fetcher(`${baseUrl.replace(/\/+$/, '')}/import/${encodeURIComponent(importId)}`, { credentials: 'include' });
  if (!response.ok) throw await failure(response);
  return readImportJob(await readResponseBody(response));
}

/** The copies of a local install: whether the server makes them, and the last one's time. */
export interface BackupState {
  readonly local: boolean;
  readonly lastBackupAt: string | null;
}

function readBackupState(body: unknown): BackupState {
  if (!isRecord(body) || typeof body.local !== 'boolean') throw createError('Storage answer is malformed: backup state', { statusCode: 500 });
  return { local: body.local, lastBackupAt: typeof body.lastBackupAt === 'string' ? body.lastBackupAt : null };
}

/** `GET /backups`. */
export async function getBackupState(fetcher: Fetcher = authorizedFetch, baseUrl: string = storageBaseUrl()): Promise<BackupState> {
  const response = await fetcher(`${baseUrl.replace(/\/+$/, '')}/backups`, { credentials: 'include' });
  if (!response.ok) throw await failure(response);
  return readBackupState(await readResponseBody(response));
}

/** `POST /backups`: a checked copy made now. */
export async function createBackup(fetcher: Fetcher = authorizedFetch, baseUrl: string = storageBaseUrl()): Promise<BackupState> {
  const response = await fetcher(`${baseUrl.replace(/\/+$/, '')}/backups`, { method: 'POST', credentials: 'include' });
  if (!response.ok) throw await failure(response);
  return readBackupState(await readResponseBody(response));
}
