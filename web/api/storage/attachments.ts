import { authorizedFetch, refreshAccessToken, tokenForRequest } from '../auth/page-session';
import { BackendClientError } from '../transport/errors';
import { isRecord, readResponseBody, type Fetcher } from '../transport/fetch-json';
import { pathSegment, storageBaseUrl } from '../transport/service-urls';

/** A stored picture as the storage service describes it. */
export interface Attachment {
  readonly id: string;
  readonly type: string;
  readonly size: number;
  readonly width: number;
  readonly height: number;
  readonly name: string;
}

/** How many attachments the user keeps and their bytes. */
export interface AttachmentUsage {
  readonly count: number;
  readonly bytes: number;
}

/** The widths the service makes copies at. */
export type AttachmentWidth = 320 | 640 | 1280;

/** The picture types the service takes. */
export const attachmentTypes: readonly string[] = ['image/jpeg', 'image/png', 'image/webp', 'image/gif'];

/** The `src` of an image block that shows an attachment. */
export const attachmentScheme = 'kov-attachment:';

/** The attachment id an image block's `src` names, or null for any other source. */
export function attachmentIdOf(src: unknown): string | null {
  if (typeof src !== 'string' || !src.startsWith(attachmentScheme)) return null;
  const id = src.slice(attachmentScheme.length);
  return /^sha256-[0-9a-f]{64}$/.test(id) ? id : null;
}

/** Whether a file is a picture the service takes. */
export function isAttachableFile(file: { readonly type: string }): boolean {
  return attachmentTypes.includes(file.type);
}

const NETWORK_MESSAGE = 'Нет связи с сервером. Проверьте подключение и нажмите «Повторить».';

function asAttachment(body: unknown): Attachment {
  if (!isRecord(body) || typeof body.id !== 'string' || typeof body.width !== 'number' || typeof body.height !== 'number') {
    throw new BackendClientError('Сервер ответил непонятно. Повторите загрузку.', { statusCode: 500 });
  }
  return body as unknown as Attachment;
}

/** The error of a failed answer, in the service's own Russian words when it gave them. */
function answerError(status: number, body: unknown): BackendClientError {
  const message = isRecord(body) && typeof body.message === 'string' ? body.message : `Сервер не принял файл (${status}).`;
  const code = isRecord(body) && typeof body.error === 'string' ? body.error : undefined;
  return new BackendClientError(message, { statusCode: status, code });
}

/** One upload through XMLHttpRequest, the only way a page hears how far its body has gone. */
function send(url: string, file: Blob, name: string, token: string | null, onProgress: (fraction: number) => void, signal?: AbortSignal) {
  return new Promise<{ status: number; body: unknown }>((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('POST', url);
    request.withCredentials = true;
    request.setRequestHeader('Content-Type', file.type);
    request.setRequestHeader('Accept', 'application/json');
    if (name !== '') request.setRequestHeader('X-File-Name', encodeURIComponent(name));
    if (token) request.setRequestHeader('Authorization', `Bearer ${token}`);
    request.upload.onprogress = (event) => {
      if (event.lengthComputable && event.total > 0) onProgress(event.loaded / event.total);
    };
    request.onload = () => {
      let body: unknown = null;
      try {
        body = request.responseText === '' ? null : (JSON.parse(request.responseText) as unknown);
      } catch {
        body = { message: request.responseText };
      }
      resolve({ status: request.status, body });
    };
    request.onerror = () => reject(new BackendClientError(NETWORK_MESSAGE, { statusCode: 0, code: 'network' }));
    request.onabort = () => reject(new DOMException('Загрузка отменена.', 'AbortError'));
    signal?.addEventListener('abort', () => request.abort(), { once: true });
    request.send(file);
  });
}

/**
 * Client of the storage service's attachments. Every request is signed as
 * the signed-in user; pictures are read as object URLs of their bytes, each
 * fetched once per page and kept.
 */
export class AttachmentClient {
  private readonly baseUrl: string;
  private readonly fetcher: Fetcher;
  private readonly urls = new Map<string, Promise<string>>();

  constructor(baseUrl: string = storageBaseUrl(), fetcher: Fetcher = authorizedFetch) {
    this.baseUrl = baseUrl.replace(/\/+$/, '');
    this.fetcher = fetcher;
  }

  /**
   * Uploads a picture, telling its progress (0…1); a token refused once is
   * refreshed and the upload sent again. Fails with a Russian message.
   */
  async upload(file: Blob, name: string, onProgress: (fraction: number) => void = () => {}, signal?: AbortSignal): Promise<Attachment> {
    const url = `${this.baseUrl}/attachments`;
    let answer = await send(url, file, name, await tokenForRequest(), onProgress, signal);
    if (answer.status === 401) {
      const fresh = await refreshAccessToken();
      if (fresh) answer = await send(url, file, name, fresh, onProgress, signal);
    }
    if (answer.status === 200 || answer.status === 201) return asAttachment(answer.body);
    throw answerError(answer.status, answer.body);
  }

  /** An object URL of the picture (`width` null: the file itself), fetched once and kept for the page. */
  objectUrl(id: string, width: AttachmentWidth | null): Promise<string> {
    const key = `${id}@${width ?? 'full'}`;
    let url = this.urls.get(key);
    if (url === undefined) {
      url = this.fetchObjectUrl(id, width);
      this.urls.set(key, url);
      // A failure is not kept: the next view tries again.
      url.catch(() => this.urls.delete(key));
    }
    return url;
  }

  private async fetchObjectUrl(id: string, width: AttachmentWidth | null): Promise<string> {
    const query = width === null ? '' : `?w=${width}`;
    const response = await this.fetcher(`${this.baseUrl}/attachments/${pathSegment(id)}${query}`, { credentials: 'include' });
    if (!response.ok) throw answerError(response.status, await readResponseBody(response));
    return URL.createObjectURL(await response.blob());
  }

  /** The first attachment each note shows, by note id (notes without one are left out). */
  async covers(noteIds: readonly string[], signal?: AbortSignal): Promise<Record<string, string>> {
    const covers: Record<string, string> = {};
    for (let at = 0; at < noteIds.length; at += 100) {
      const query = noteIds.slice(at, at + 100).map(encodeURIComponent).join(',');
      const response = await this.fetcher(`${this.baseUrl}/attachments/covers?notes=${query}`, { credentials: 'include', signal, headers: { Accept: 'application/json' } });
      const body = await readResponseBody(response);
      if (!response.ok) throw answerError(response.status, body);
      if (!isRecord(body) || !isRecord(body.covers)) throw answerError(500, null);
      for (const [note, id] of Object.entries(body.covers)) if (typeof id === 'string') covers[note] = id;
    }
    return covers;
  }

  /** The user's attachments count and bytes. */
  async usage(signal?: AbortSignal): Promise<AttachmentUsage> {
    const response = await this.fetcher(`${this.baseUrl}/attachments/usage`, { credentials: 'include', signal, headers: { Accept: 'application/json' } });
    const body = await readResponseBody(response);
    if (!response.ok) throw answerError(response.status, body);
    if (!isRecord(body) || typeof body.count !== 'number' || typeof body.bytes !== 'number') throw answerError(500, null);
    return { count: body.count, bytes: body.bytes };
  }
}

let sharedClient: AttachmentClient | null = null;

/** The page's attachment client (one cache of object URLs for every view). */
export function attachmentClient(): AttachmentClient {
  sharedClient ??= new AttachmentClient();
  return sharedClient;
}
