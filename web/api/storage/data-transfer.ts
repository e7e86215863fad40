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
