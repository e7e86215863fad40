import { normaliseEntityCategories, normaliseMoodActivityList, readCreatedMoodActivity } from '../../lib/records';
import type { Entity, EntityCategory, MoodActivity, MoodActivityKind } from '../../lib/records';
import { authorizedFetch } from '../auth/page-session';
import { BackendClientError, errorFactory } from '../transport/errors';
import { fetchJson, isRecord, type Fetcher } from '../transport/fetch-json';
import { pathSegment, storageBaseUrl, withLeadingSlash } from '../transport/service-urls';
import type { NoteRevision, NoteRevisionWithContent, PageParams, RestoredNote, RevisionsPage, TrashedNote, TrashPage } from './history-wire';
import type { ListNotesParams, Note, NoteInput, NoteSummary, NoteTemplate, NotesPage, OnThisDayYear, StorageSession, TemplateList } from './wire';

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

function asRevision<T extends NoteRevision>(body: unknown): T {
  if (!isRecord(body) || typeof body.id !== 'string' || typeof body.version !== 'number' || typeof body.savedAt !== 'string' || typeof body.kind !== 'string') {
    throw malformed('revision without id, version, savedAt or kind');
  }
  return body as unknown as T;
}

function pageQuery({ limit, cursor }: PageParams): string {
  const query = new URLSearchParams();
  if (limit !== undefined) query.set('limit', String(limit));
  if (cursor) query.set('cursor', cursor);
  const text = query.toString();
  return text === '' ? '' : `?${text}`;
}

function pageOf<T>(body: unknown, member: string): { items: T[]; hasMore: boolean; nextCursor: string | null } {
  const items = listMember<T>(body, member);
  const record = body as Record<string, unknown>;
  return { items, hasMore: record.hasMore === true, nextCursor: typeof record.nextCursor === 'string' ? record.nextCursor : null };
}

function asTemplateList(body: unknown): TemplateList {
  const templates = listMember<unknown>(body, 'templates').filter(
    (entry): entry is NoteTemplate => isRecord(entry) && typeof entry.id === 'string' && typeof entry.name === 'string' && typeof entry.content === 'string',
  );
  const version = isRecord(body) && typeof body.version === 'number' ? body.version : 0;
  return { templates: templates.map((entry) => ({ ...entry, builtIn: entry.builtIn === true })), version };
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
  async listNotesPage({ limit, order, cursor, search, signal }: ListNotesParams = {}): Promise<NotesPage> {
    const query = new URLSearchParams();
    if (limit !== undefined && limit !== null) query.set('limit', String(limit));
    if (order === 'entry') query.set('order', 'entry');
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

  /** At most `limit` notes whose title begins with `prefix` (case and ё/е aside), last saved first. */
  async notesTitled(prefix: string, limit: number, signal?: AbortSignal): Promise<NoteSummary[]> {
    const query = new URLSearchParams({ title: prefix, limit: String(limit) });
    return listMember<NoteSummary>(await this.request<unknown>(`/notes?${query.toString()}`, { signal }), 'notes');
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

  /** The notes of earlier years whose entry date, in the zone, falls on the day's month and day; newest year first. */
  async getOnThisDay(day: string, timeZone: string, signal?: AbortSignal): Promise<OnThisDayYear[]> {
    const query = new URLSearchParams({ date: day, tz: timeZone });
    const years = listMember<unknown>(await this.request<unknown>(`/notes/on-this-day?${query.toString()}`, { signal }), 'years');
    return years.flatMap((year) =>
      isRecord(year) && typeof year.year === 'number' && Array.isArray(year.notes) ? [{ year: year.year, notes: year.notes as NoteSummary[] }] : [],
    );
  }

  /** The built-in templates and the user's own, with the version of the user's list. */
  async getTemplates(signal?: AbortSignal): Promise<TemplateList> {
    return asTemplateList(await this.request<unknown>('/templates', { signal }));
  }

  /** Writes the user's own templates whole; a stale `version` fails with 409. */
  async putTemplates(templates: readonly NoteTemplate[], version: number): Promise<TemplateList> {
    const own = templates.filter((template) => !template.builtIn).map(({ id, name, content }) => ({ id, name, content }));
    return asTemplateList(await this.request<unknown>('/templates', { method: 'PUT' }, { templates: own, version }));
  }

  /** Moves a note to the trash. */
  async deleteNote(id: string): Promise<void> {
    await this.request<unknown>(`/notes/${pathSegment(id)}`, { method: 'DELETE' });
  }

  /** One page of a note's history, newest first. */
  async listRevisions(noteId: string, params: PageParams = {}): Promise<RevisionsPage> {
    const body = await this.request<unknown>(`/notes/${pathSegment(noteId)}/revisions${pageQuery(params)}`, { signal: params.signal });
    const page = pageOf<NoteRevision>(body, 'revisions');
    return { revisions: page.items.map((entry) => asRevision(entry)), hasMore: page.hasMore, nextCursor: page.nextCursor };
  }

  /** One revision with the content it kept. */
  async getRevision(noteId: string, revisionId: string, signal?: AbortSignal): Promise<NoteRevisionWithContent> {
    const body = await this.request<unknown>(`/notes/${pathSegment(noteId)}/revisions/${pathSegment(revisionId)}`, { signal });
    const revision = asRevision<NoteRevisionWithContent>(body);
    if (typeof revision.content !== 'string') throw malformed('revision without content');
    return revision;
  }

  /** Saves the revision as the note's next version; `version` is the note's current one (else 409). */
  async restoreRevision(noteId: string, revisionId: string, version: number): Promise<RestoredNote> {
    const body = await this.request<unknown>(
      `/notes/${pathSegment(noteId)}/revisions/${pathSegment(revisionId)}/restore`,
      { method: 'POST' },
      { version },
    );
    const note = asNote(body) as RestoredNote;
    if (typeof note.replacedRevisionId !== 'string') throw malformed('restore without replacedRevisionId');
    return note;
  }

  /** Keeps a text the app sets aside in a conflict beside the note's history; the note is unchanged. */
  async keepConflictRevision(noteId: string, text: { title: string; content: string }): Promise<NoteRevision> {
    const body = await this.request<unknown>(`/notes/${pathSegment(noteId)}/revisions`, { method: 'POST' }, { ...text, kind: 'conflict' });
    return asRevision(body);
  }

  /** One page of the trash, newest deletion first. */
  async listTrash(params: PageParams = {}): Promise<TrashPage> {
    const page = pageOf<TrashedNote>(await this.request<unknown>(`/trash${pageQuery(params)}`, { signal: params.signal }), 'notes');
    return { notes: page.items, hasMore: page.hasMore, nextCursor: page.nextCursor };
  }

  /** Brings a note back from the trash with its version and history. */
  async restoreFromTrash(id: string): Promise<Note> {
    return asNote(await this.request<unknown>(`/trash/${pathSegment(id)}/restore`, { method: 'POST' }));
  }

  /** Deletes a note of the trash and its history for good. */
  async deleteFromTrash(id: string): Promise<void> {
    await this.request<unknown>(`/trash/${pathSegment(id)}`, { method: 'DELETE' });
  }

  /** Deletes every note of the trash for good. */
  async emptyTrash(): Promise<void> {
    await this.request<unknown>('/trash', { method: 'DELETE' });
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
