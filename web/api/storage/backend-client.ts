import { normaliseEntityCategories, normaliseMoodActivityList, readCreatedMoodActivity } from '../../lib/records';
import type { Entity, EntityCategory, MoodActivity, MoodActivityKind } from '../../lib/records';
import { authorizedFetch } from '../auth/page-session';
import { BackendClientError, errorFactory } from '../transport/errors';
import { fetchJson, isRecord, type Fetcher } from '../transport/fetch-json';
import { pathSegment, storageBaseUrl, withLeadingSlash } from '../transport/service-urls';
import type { ListNotesParams, Note, NoteInput, NoteSummary, NotesPage, StorageSession } from './wire';

const createError = errorFactory(BackendClientError);

/** A success answer that lacks what the caller relies on is a failure, never a silent success. */
function malformed(what: string): BackendClientError {
  return new BackendClientError(`Storage answer is malformed: ${what}`, { statusCode: 500 });
}

function asNote(body: unknown): Note {
  if (!isRecord(body) || typeof body.id !== 'string' || typeof body.version !== 'number' || !Number.isFinite(body.version) || typeof body.updatedAt !== 'string') {
    throw malformed('note without id, version or updatedAt');
  }
  return body as unknown as Note;
}

function listMember<T>(body: unknown, member: string): T[] {
  const value = isRecord(body) ? body[member] : undefined;
  if (!Array.isArray(value)) throw malformed(`missing '${member}' list`);
  return value as T[];
}

/**
 * Client of the storage service. Every request carries the service's cookies
 * and the signed-in user's token; failures are `BackendClientError`.
 */
export class BackendClient {
  readonly baseUrl: string;
  private readonly fetcher: Fetcher;

  constructor(baseUrl: string = storageBaseUrl(), fetcher: Fetcher = authorizedFetch) {
    this.baseUrl = baseUrl.replace(/\/+$/, '');
    this.fetcher = fetcher;
  }

  private url(path: string): string {
    return this.baseUrl + withLeadingSlash(path);
  }

  private request<T>(path: string, init: RequestInit = {}, body?: unknown): Promise<T> {
    const headers = new Headers(init.headers);
    const requestInit: RequestInit = { ...init, credentials: 'include', headers };
    if (body !== undefined) {
      headers.set('Content-Type', 'application/json');
      requestInit.body = JSON.stringify(body);
    }
    return fetchJson<T>(this.url(path), requestInit, { fetcher: this.fetcher, createError });
  }

  /** Where the window goes to connect the user's disk. */
  getYandexAuthUrl(): string {
    return this.url('/auth/yandex/start');
  }

  /** The storage connection state. */
  async getSession(signal?: AbortSignal): Promise<StorageSession> {
    const body = await this.request<unknown>('/auth/session', { signal });
    if (!isRecord(body) || typeof body.authenticated !== 'boolean') throw malformed("session without 'authenticated'");
    return body as StorageSession;
  }

  /** One page of the note list, newest first. */
  async listNotesPage({ limit, cursor, search, signal }: ListNotesParams = {}): Promise<NotesPage> {
    const query = new URLSearchParams();
    if (limit !== undefined && limit !== null) query.set('limit', String(limit));
    if (cursor) query.set('cursor', cursor);
    const trimmed = (search ?? '').trim();
    if (trimmed !== '') query.set('search', trimmed);
    const queryText = query.toString();
    const body = await this.request<unknown>(queryText === '' ? '/notes' : `/notes?${queryText}`, { signal });
    const notes = listMember<NotesPage['notes'][number]>(body, 'notes');
    const record = body as Record<string, unknown>;
    return {
      ...record,
      notes,
      hasMore: record.hasMore === true,
      nextCursor: typeof record.nextCursor === 'string' ? record.nextCursor : null,
    };
  }

  /** One stored note. */
  async getNote(id: string, signal?: AbortSignal): Promise<Note> {
    return asNote(await this.request<unknown>(`/notes/${pathSegment(id)}`, { signal }));
  }

  /** The summaries of the notes that link to the note, most recently changed first. */
  async getBacklinks(id: string, signal?: AbortSignal): Promise<NoteSummary[]> {
    return listMember<NoteSummary>(await this.request<unknown>(`/notes/${pathSegment(id)}/backlinks`, { signal }), 'notes');
  }

  /**
   * Saves a note; the answer carries its new version and update time. With
   * `keepalive` the request outlives the page (for a save sent as it closes);
   * `signal` gives up on it.
   */
  async putNote(id: string, input: NoteInput, options: { keepalive?: boolean; signal?: AbortSignal } = {}): Promise<Note> {
    const init: RequestInit = options.keepalive ? { method: 'PUT', keepalive: true } : { method: 'PUT' };
    if (options.signal !== undefined) init.signal = options.signal;
    return asNote(await this.request<unknown>(`/notes/${pathSegment(id)}`, init, input));
  }

  async deleteNote(id: string): Promise<void> {
    await this.request<unknown>(`/notes/${pathSegment(id)}`, { method: 'DELETE' });
  }

  /** The entity catalog as sent. */
  async getEntities(signal?: AbortSignal): Promise<Entity[]> {
    return listMember<Entity>(await this.request<unknown>('/entities', { signal }), 'entities');
  }

  /** Writes the whole catalog. */
  async putEntities(entities: readonly Entity[]): Promise<Entity[]> {
    return listMember<Entity>(await this.request<unknown>('/entities', { method: 'PUT' }, { entities }), 'entities');
  }

  /** The category list, read leniently. */
  async getEntityCategories(signal?: AbortSignal): Promise<EntityCategory[]> {
    return normaliseEntityCategories(listMember(await this.request<unknown>('/entity-categories', { signal }), 'categories'));
  }

  /** Writes the whole category list. */
  async putEntityCategories(categories: readonly EntityCategory[]): Promise<EntityCategory[]> {
    const body = await this.request<unknown>('/entity-categories', { method: 'PUT' }, { categories });
    return normaliseEntityCategories(listMember(body, 'categories'));
  }

  /** The user's mood activities, read leniently. */
  async getMoodActivities(signal?: AbortSignal): Promise<MoodActivity[]> {
    const body = await this.request<unknown>('/mood-activities', { signal });
    if (!Array.isArray(body) && !(isRecord(body) && Array.isArray(body.activities))) throw malformed("missing 'activities' list");
    return normaliseMoodActivityList(body);
  }

  /** Adds an activity; falls back to the posted label when the answer cannot be read. */
  async postMoodActivity(label: string, kind: MoodActivityKind): Promise<MoodActivity> {
    const body = await this.request<unknown>('/mood-activities', { method: 'POST' }, { label, kind });
    return readCreatedMoodActivity(body, label, kind);
  }
}
