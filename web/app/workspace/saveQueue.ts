import type { QueryClient } from '@tanstack/react-query';
import {
  backendClient,
  BackendClientError,
  buildNoteContent,
  QueryKeys,
  titleForSave,
  type BackendClient,
  type Note,
  type NoteInput,
} from '../../api';
import { localDrafts, type LocalDraft, type LocalDraftStore } from './localDrafts';
import { mergeSavedEntry, listItemFromSave, type NotesListData } from './notesListCache';
import { noteSnapshot, type NoteContent } from './noteSnapshot';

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
}

/** How a save ended. `sentVersion` is the version it was sent with. */
export type SaveOutcome =
  | { readonly kind: 'saved'; readonly request: SaveRequest; readonly note: Note; readonly sentVersion?: number }
  | { readonly kind: 'unchanged'; readonly request: SaveRequest }
  | { readonly kind: 'skipped'; readonly request: SaveRequest }
  | { readonly kind: 'failed'; readonly request: SaveRequest; readonly error: unknown; readonly conflict: boolean };

/** The client calls the queue makes. */
export type SaveClient = Pick<BackendClient, 'putNote'>;

interface Entry {
  request: SaveRequest;
  keepalive: boolean;
  waiters: ((outcome: SaveOutcome) => void)[];
}

/** A 409 from the storage: the note changed since the version the save was written on. */
export function isVersionConflict(error: unknown): boolean {
  return error instanceof BackendClientError && error.statusCode === 409;
}

/** The local draft of a note's content written on the given stored version. */
export function draftOf(content: NoteContent & { readonly noteId: string }, baseVersion: number | undefined): LocalDraft {
  const draft: LocalDraft = {
    noteId: content.noteId,
    title: content.title,
    document: content.document,
    entities: content.entities,
    mood: content.mood ?? null,
    keptAt: new Date().toISOString(),
  };
  return baseVersion === undefined ? draft : { ...draft, baseVersion };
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
 * as a local draft of the user; the next successful save of that note
 * forgets the draft again.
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
  private idleWaiters: (() => void)[] = [];
  private nextSeq = 1;

  constructor(
    private readonly queryClient: QueryClient,
    private readonly client: SaveClient = backendClient,
    private readonly drafts: LocalDraftStore = localDrafts,
  ) {}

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
    return new Promise((resolve) => {
      const waiting = this.pending.get(request.noteId);
      if (waiting !== undefined) {
        if (request.seq >= waiting.request.seq) waiting.request = request;
        waiting.keepalive ||= options.keepalive === true;
        waiting.waiters.push(resolve);
      } else {
        this.pending.set(request.noteId, { request, keepalive: options.keepalive === true, waiters: [resolve] });
      }
      void this.pump();
    });
  }

  /**
   * Sends a save at once with `keepalive`, for a page that is going away: its
   * words are first kept as a local draft, which a successful answer removes
   * if the page is still there to hear it.
   */
  saveAsPageLeaves(request: SaveRequest): void {
    if (this.blocked.has(request.noteId) || this.deleted.has(request.noteId)) return;
    this.keepDraft(request);
    void this.execute({ request, keepalive: true, waiters: [] }).then((outcome) => this.emit(outcome));
  }

  /** Keeps the request's words as the note's local draft (for a flush that may not finish). */
  keepDraft(request: SaveRequest): void {
    if (request.userId === null) return;
    const mine = this.ownDrafts.get(request.noteId);
    if (mine !== undefined && mine > request.seq) return;
    this.drafts.keep(request.userId, draftOf(request, this.resolveVersion(request.noteId, request.baseVersion)));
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
    const waiting = this.pending.get(noteId);
    if (waiting !== undefined) {
      this.pending.delete(noteId);
      for (const resolve of waiting.waiters) resolve({ kind: 'skipped', request: waiting.request });
    }
    await this.settled(noteId);
  }

  /** Ends a deletion: a deleted note is never saved or listed again by this page; otherwise saving resumes. */
  endDelete(noteId: string, deleted: boolean, userId: string | null): void {
    this.blocked.delete(noteId);
    if (!deleted) return;
    this.deleted.add(noteId);
    if (userId !== null && this.ownDrafts.has(noteId)) this.drafts.drop(userId, noteId);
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
      for (const resolve of entry.waiters) resolve(outcome);
      this.emit(outcome);
    }
    if (!this.busy) {
      const waiters = this.idleWaiters;
      this.idleWaiters = [];
      for (const resolve of waiters) resolve();
    }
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
    const input: NoteInput = {
      title: titleForSave(request.title, request.document),
      content: buildNoteContent(request.document, request.entities, request.mood ?? null),
    };
    if (version !== undefined) input.version = version;
    try {
      const note = await this.client.putNote(noteId, input, keepalive ? { keepalive: true } : {});
      let chain = this.versions.get(noteId);
      if (chain === undefined) {
        chain = new Map();
        this.versions.set(noteId, chain);
      }
      chain.set(versionKey(version), note.version);
      this.lastSaved.set(noteId, { version: note.version, snapshot });
      if (!this.deleted.has(noteId)) {
        this.queryClient.setQueryData<NotesListData>(QueryKeys.backend.notes.listInfinite(), (data) =>
          mergeSavedEntry(data, listItemFromSave(note, request)),
        );
        this.queryClient.setQueryData(QueryKeys.backend.notes.detail(noteId), note);
      }
      this.forgetOwnDraft(request);
      return version === undefined ? { kind: 'saved', request, note } : { kind: 'saved', request, note, sentVersion: version };
    } catch (error) {
      this.keepDraft(request);
      return { kind: 'failed', request, error, conflict: isVersionConflict(error) };
    }
  }

  private forgetOwnDraft(request: SaveRequest): void {
    const mine = this.ownDrafts.get(request.noteId);
    if (mine === undefined || mine > request.seq || request.userId === null) return;
    this.drafts.drop(request.userId, request.noteId);
    this.ownDrafts.delete(request.noteId);
  }
}

const queues = new WeakMap<QueryClient, NoteSaveQueue>();

/** The save queue of a cache: one per page, shared by every workspace that uses the cache. */
export function saveQueueFor(queryClient: QueryClient, client?: SaveClient, drafts?: LocalDraftStore): NoteSaveQueue {
  let queue = queues.get(queryClient);
  if (queue === undefined) {
    queue = new NoteSaveQueue(queryClient, client, drafts);
    queues.set(queryClient, queue);
  }
  return queue;
}
