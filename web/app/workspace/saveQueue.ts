import type { QueryClient } from '@tanstack/react-query';
import {
  backendClient,
  BackendClientError,
  buildNoteContent,
  titleForSave,
  type BackendClient,
  type Note,
  type NoteInput,
} from '../../api';
import { contentHash, localDrafts, type LocalDraft, type LocalDraftStore } from './localDrafts';
import { listItemFromSave } from './notesListCache';
import { notesListCaches } from './notesListCaches';
import { noteSnapshot, storedSnapshot, type NoteContent } from './noteSnapshot';

/** Everything one save writes, captured when it was asked for. */
export interface SaveRequest extends NoteContent {
  readonly noteId: string;
  /** The signed-in user, whose browser storage keeps the words if the save fails. */
  readonly userId: string | null;
  /** The stored version the content was written on; absent for a note never saved. */
  readonly baseVersion?: number;
  /** The opening of the note the content came from (see `NotesWorkspace`). */
  readonly origin: number;
  /** Order of capture; later requests carry larger numbers. */
  readonly seq: number;
  /** The open note's change count the content was captured at. */
  readonly revision?: number;
  /** The note's entry date as shown; absent for a new note that keeps its first save's time. */
  readonly entryDate?: string;
}

/** How a save ended. `sentVersion` is the version it was sent with. */
export type SaveOutcome =
  | { readonly kind: 'saved'; readonly request: SaveRequest; readonly note: Note; readonly sentVersion?: number }
  | { readonly kind: 'unchanged'; readonly request: SaveRequest }
  | { readonly kind: 'skipped'; readonly request: SaveRequest }
  | { readonly kind: 'failed'; readonly request: SaveRequest; readonly error: unknown; readonly conflict: boolean; readonly retrying: boolean };

/** The client calls the queue makes. */
export type SaveClient = Pick<BackendClient, 'putNote'>;

/** A save without an answer by then is given up and tried again. */
export const SAVE_TIMEOUT_MS = 15_000;

/** Waits between tries of a save that could not reach the server: 1, 2, 4 … 30 s. */
export function retryDelayMs(attempt: number): number {
  return Math.min(30_000, 1000 * 2 ** Math.max(0, attempt - 1));
}

/** Keepalive requests above this size are refused by browsers: the draft carries such words instead. */
export const KEEPALIVE_BODY_LIMIT = 60 * 1024;

/** Whether a failed save is worth trying again by itself: no answer, a timeout, or a server that is busy or down. */
export function isRetryable(error: unknown): boolean {
  if (!(error instanceof BackendClientError)) return true;
  return error.statusCode === 0 || error.statusCode === 408 || error.statusCode === 429 || error.statusCode >= 500;
}

interface Entry {
  request: SaveRequest;
  keepalive: boolean;
  waiters: ((outcome: SaveOutcome) => void)[];
}

/** Options of a save queue. */
export interface SaveQueueOptions {
  /** Names this page session's drafts. */
  readonly sessionId?: string;
}

/** A 409 from the storage: the note changed since the version the save was written on. */
export function isVersionConflict(error: unknown): boolean {
  return error instanceof BackendClientError && error.statusCode === 409;
}

/** A 409 that says the note was moved to the trash (elsewhere) since it was opened. */
export function isNoteInTrash(error: unknown): boolean {
  return error instanceof BackendClientError && error.statusCode === 409 && error.code === 'note_in_trash';
}

/** The local draft of a note's content written on the given stored version, by a page session. */
export function draftOf(content: NoteContent & { readonly noteId: string }, baseVersion: number | undefined, sessionId?: string, pendingHash?: string): LocalDraft {
  let draft: LocalDraft = {
    noteId: content.noteId,
    title: content.title,
    document: content.document,
    entities: content.entities,
    mood: content.mood ?? null,
    keptAt: new Date().toISOString(),
  };
  if (sessionId !== undefined) draft = { ...draft, sessionId };
  if (baseVersion !== undefined) draft = { ...draft, baseVersion };
  if (pendingHash !== undefined) draft = { ...draft, pendingHash };
  return draft;
}

/** A page session's name: drafts of two pages never replace each other. */
export function newSessionId(): string {
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
}

const versionKey = (version: number | undefined) => (version === undefined ? 'new' : String(version));

/**
 * The page's note saves, outside any view so that nothing a view does (an
 * unmount, a note switch) cancels one. One save runs at a time; a save asked
 * for while another runs waits as the follow-up of its note (the latest
 * request of a note replaces an older waiting one). A request carries the
 * whole note, so it completes after another note is open. Versions advance
 * along the queue's own answers, so a follow-up never sends a version its
 * predecessor already replaced. Every answer updates the cached list and
 * detail, except for a note deleted meanwhile. A failed save keeps its words
 * as a local draft of this page session; the next successful save of that
 * note forgets the draft again. A save that found no server (or none within
 * `SAVE_TIMEOUT_MS`) is tried again by itself after 1, 2, 4 … 30 s, and at
 * once on `retryNow` (the browser is back online, the page is shown again).
 */
export class NoteSaveQueue {
  private current: Entry | null = null;
  private readonly pending = new Map<string, Entry>();
  private readonly versions = new Map<string, Map<string, number>>();
  private readonly lastSaved = new Map<string, { version: number; snapshot: string }>();
  private readonly deleted = new Set<string>();
  private readonly blocked = new Set<string>();
  private readonly ownDrafts = new Map<string, number>();
  private readonly listeners = new Set<(outcome: SaveOutcome) => void>();
  private readonly retrying = new Map<string, Entry>();
  private attempts = 0;
  private retryTimer: ReturnType<typeof setTimeout> | undefined;
  private idleWaiters: (() => void)[] = [];
  private nextSeq = 1;
  /** Names the drafts this page writes. */
  sessionId: string;

  constructor(
    private readonly queryClient: QueryClient,
    private readonly client: SaveClient = backendClient,
    private readonly drafts: LocalDraftStore = localDrafts,
    options: SaveQueueOptions = {},
  ) {
    this.sessionId = options.sessionId ?? newSessionId();
  }

  /** A number that orders captured requests. */
  sequence(): number {
    return this.nextSeq++;
  }

  /** Calls the listener with the outcome of every save. */
  subscribe(listener: (outcome: SaveOutcome) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Whether a save of the note runs or waits. */
  busyWith(noteId: string): boolean {
    return this.current?.request.noteId === noteId || this.pending.has(noteId);
  }

  /** Starts a new page session (after a sign-out): every draft written so far is offered back like another page's. */
  renewSession(): void {
    this.sessionId = newSessionId();
    this.ownDrafts.clear();
  }

  /** Whether words of the note wait to be tried again. */
  retryingWith(noteId: string): boolean {
    return this.retrying.has(noteId);
  }

  /** Tries every save that waits for the server again now. */
  retryNow(): void {
    if (this.retrying.size === 0) return;
    clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
    for (const [noteId, entry] of this.retrying) {
      this.retrying.delete(noteId);
      this.enqueue(entry.request, entry.keepalive, entry.waiters);
    }
    void this.pump();
  }

  /** Whether the local draft of the note was written by this page for a save of its own. */
  ownsDraft(noteId: string): boolean {
    return this.ownDrafts.has(noteId);
  }

  /** Whether any save runs or waits. */
  get busy(): boolean {
    return this.current !== null || this.pending.size > 0;
  }

  /** The latest version this page saved of the note, if any. */
  savedVersion(noteId: string): number | undefined {
    return this.lastSaved.get(noteId)?.version;
  }

  /** Queues a save; resolves with the outcome of the save that carried these words (or later ones of the note). */
  save(request: SaveRequest, options: { keepalive?: boolean } = {}): Promise<SaveOutcome> {
    if (this.blocked.has(request.noteId) || this.deleted.has(request.noteId)) {
      return Promise.resolve({ kind: 'skipped', request });
    }
    return new Promise<SaveOutcome>((resolve) => {
      const retry = this.retrying.get(request.noteId);
      const waiters: ((outcome: SaveOutcome) => void)[] = [resolve];
      if (retry !== undefined) {
        this.retrying.delete(request.noteId);
        waiters.push(...retry.waiters);
        this.enqueue(request.seq >= retry.request.seq ? request : retry.request, options.keepalive === true, waiters);
      } else {
        this.enqueue(request, options.keepalive === true, waiters);
      }
      void this.pump();
    });
  }

  private enqueue(request: SaveRequest, keepalive: boolean, waiters: ((outcome: SaveOutcome) => void)[]): void {
    const waiting = this.pending.get(request.noteId);
    if (waiting !== undefined) {
      if (request.seq >= waiting.request.seq) waiting.request = request;
      waiting.keepalive ||= keepalive;
      waiting.waiters.push(...waiters);
    } else {
      this.pending.set(request.noteId, { request, keepalive, waiters });
    }
  }

  /**
   * For a page that is going away: keeps the words as a local draft first,
   * then sends them at once with `keepalive`, unless a save of the note is
   * still on its way (a second one beside it would carry the same version:
   * the draft follows that save instead) or the body is too large for a
   * keepalive request. A successful answer removes the draft if the page is
   * still there to hear it.
   */
  saveAsPageLeaves(request: SaveRequest): void {
    if (this.blocked.has(request.noteId) || this.deleted.has(request.noteId)) return;
    this.keepDraft(request);
    if (this.current?.request.noteId === request.noteId) return;
    const input = this.inputOf(request, this.resolveVersion(request.noteId, request.baseVersion));
    if (new TextEncoder().encode(JSON.stringify(input)).length > KEEPALIVE_BODY_LIMIT) return;
    const waiting = this.pending.get(request.noteId) ?? this.retrying.get(request.noteId);
    this.pending.delete(request.noteId);
    this.retrying.delete(request.noteId);
    void this.execute({ request, keepalive: true, waiters: [] }).then((outcome) => {
      for (const resolve of waiting?.waiters ?? []) resolve(outcome);
      this.emit(outcome);
    });
  }

  /** Keeps the request's words as the note's local draft of this page session (for a save that may not finish). */
  keepDraft(request: SaveRequest): void {
    if (request.userId === null) return;
    const mine = this.ownDrafts.get(request.noteId);
    if (mine !== undefined && mine > request.seq) return;
    const running = this.current?.request;
    const base = running?.noteId === request.noteId ? this.resolveVersion(running.noteId, running.baseVersion) : this.resolveVersion(request.noteId, request.baseVersion);
    const pendingHash = running?.noteId === request.noteId ? contentHash(storedSnapshot(running)) : undefined;
    this.drafts.keep(request.userId, draftOf(request, base, this.sessionId, pendingHash));
    this.ownDrafts.set(request.noteId, request.seq);
  }

  /** Resolves once no save of the note runs or waits. */
  async settled(noteId: string): Promise<void> {
    while (this.busyWith(noteId)) await this.idle();
  }

  /** Resolves once no save runs or waits. */
  idle(): Promise<void> {
    if (!this.busy) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  /**
   * Stops saving a note that is about to be deleted: its waiting save is
   * dropped, new ones are refused, and this resolves when its running save ends.
   */
  async beginDelete(noteId: string): Promise<void> {
    this.blocked.add(noteId);
    for (const waiting of [this.pending.get(noteId), this.retrying.get(noteId)]) {
      if (waiting === undefined) continue;
      for (const resolve of waiting.waiters) resolve({ kind: 'skipped', request: waiting.request });
    }
    this.pending.delete(noteId);
    this.retrying.delete(noteId);
    await this.settled(noteId);
  }

  /** Ends a deletion: a deleted note is never saved or listed again by this page; otherwise saving resumes. */
  endDelete(noteId: string, deleted: boolean, userId: string | null): void {
    this.blocked.delete(noteId);
    if (!deleted) return;
    this.deleted.add(noteId);
    if (userId !== null && this.ownDrafts.has(noteId)) this.drafts.drop(userId, noteId, this.sessionId);
    this.ownDrafts.delete(noteId);
  }

  private resolveVersion(noteId: string, base: number | undefined): number | undefined {
    const chain = this.versions.get(noteId);
    let version = base;
    const seen = new Set<number>();
    for (let next = chain?.get(versionKey(version)); next !== undefined && !seen.has(next); next = chain?.get(versionKey(version))) {
      seen.add(next);
      version = next;
    }
    return version;
  }

  private async pump(): Promise<void> {
    if (this.current !== null) return;
    while (this.current === null && this.pending.size > 0) {
      const [noteId, entry] = this.pending.entries().next().value as [string, Entry];
      this.pending.delete(noteId);
      this.current = entry;
      const outcome = await this.execute(entry);
      this.current = null;
      if (outcome.kind === 'failed' && outcome.conflict) this.dropWaiting(noteId, outcome);
      if (outcome.kind === 'failed' && outcome.retrying) this.retryLater(entry);
      else if (outcome.kind === 'saved') this.attempts = 0;
      for (const resolve of entry.waiters) resolve(outcome);
      entry.waiters = [];
      this.emit(outcome);
    }
    if (!this.busy) {
      const waiters = this.idleWaiters;
      this.idleWaiters = [];
      for (const resolve of waiters) resolve();
    }
  }

  /** A save that found no server waits for the next try; newer words of its note waiting already go instead. */
  private retryLater(entry: Entry): void {
    const noteId = entry.request.noteId;
    if (this.pending.has(noteId) || this.blocked.has(noteId) || this.deleted.has(noteId)) return;
    this.retrying.set(noteId, { request: entry.request, keepalive: false, waiters: [] });
    this.attempts += 1;
    clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = undefined;
      this.retryNow();
    }, retryDelayMs(this.attempts));
  }

  /** After a conflict, later saves of the note would send the same stale version: they end with the conflict too. */
  private dropWaiting(noteId: string, outcome: SaveOutcome): void {
    const waiting = this.pending.get(noteId);
    if (waiting === undefined) return;
    this.pending.delete(noteId);
    this.keepDraft(waiting.request);
    for (const resolve of waiting.waiters) resolve({ ...outcome, request: waiting.request });
  }

  private emit(outcome: SaveOutcome): void {
    for (const listener of [...this.listeners]) listener(outcome);
  }

  private async execute({ request, keepalive }: Entry): Promise<SaveOutcome> {
    const { noteId } = request;
    if (this.deleted.has(noteId)) return { kind: 'skipped', request };
    const version = this.resolveVersion(noteId, request.baseVersion);
    const snapshot = noteSnapshot(request);
    const last = this.lastSaved.get(noteId);
    if (last !== undefined && last.version === version && last.snapshot === snapshot) {
      this.forgetOwnDraft(request);
      return { kind: 'unchanged', request };
    }
    const input = this.inputOf(request, version);
    const abort = new AbortController();
    const timer = keepalive ? undefined : setTimeout(() => abort.abort(), SAVE_TIMEOUT_MS);
    try {
      const note = await this.client.putNote(noteId, input, keepalive ? { keepalive: true } : { signal: abort.signal });
      let chain = this.versions.get(noteId);
      if (chain === undefined) {
        chain = new Map();
        this.versions.set(noteId, chain);
      }
      chain.set(versionKey(version), note.version);
      this.lastSaved.set(noteId, { version: note.version, snapshot });
      if (!this.deleted.has(noteId)) notesListCaches.saved(this.queryClient, note, listItemFromSave(note, request));
      this.forgetOwnDraft(request);
      return version === undefined ? { kind: 'saved', request, note } : { kind: 'saved', request, note, sentVersion: version };
    } catch (error) {
      this.keepDraft(request);
      const conflict = isVersionConflict(error);
      return { kind: 'failed', request, error, conflict, retrying: !keepalive && !conflict && isRetryable(error) };
    } finally {
      clearTimeout(timer);
    }
  }

  private inputOf(request: SaveRequest, version: number | undefined): NoteInput {
    const input: NoteInput = {
      title: titleForSave(request.title, request.document),
      content: buildNoteContent(request.document, request.entities, request.mood ?? null),
    };
    if (version !== undefined) input.version = version;
    if (request.entryDate !== undefined) input.entryDate = request.entryDate;
    return input;
  }

  private forgetOwnDraft(request: SaveRequest): void {
    const mine = this.ownDrafts.get(request.noteId);
    if (mine === undefined || mine > request.seq || request.userId === null) return;
    this.drafts.drop(request.userId, request.noteId, this.sessionId);
    this.ownDrafts.delete(request.noteId);
  }
}
