import type { QueryClient } from '@tanstack/react-query';
import {
  backendClient,
  BackendClientError,
  blankNote,
  fetchNoteDetail,
  newNoteId,
  noteFromWire,
  QueryKeys,
  storageFaultMessage,
  type ActiveNote,
  type BackendClient,
} from '../../api';
import type { NoteDocument } from '../../core';
import { normaliseMood, sortEntities, type Entity, type MoodEntry } from '../../lib/records';
import { contentHash, draftKey, localDrafts, type LocalDraft, type LocalDraftStore } from './localDrafts';
import { notesListCaches } from './notesListCaches';
import { hasNoteContent, storedSnapshot } from './noteSnapshot';
import { appendTypedText } from './typedText';
import {
  isOpenDirty,
  leavePlan,
  NO_OPEN_NOTE,
  openedNote,
  openNoteTransition,
  type LeaveReason,
  type OpenedNote,
  type OpenNoteEvent,
  type OpenNoteState,
} from './openNote';
import { draftOf, isNoteInTrash, isRetryable, NoteSaveQueue, type SaveClient, type SaveOutcome, type SaveRequest } from './saveQueue';
import { errorText } from '../../lib/errors';

/** Quiet time after the last change before the open note saves by itself. */
export const AUTOSAVE_DELAY_MS = 600;

/** While typing, the open note's words are written to browser storage at most this often (the first change at once). */
export const DRAFT_INTERVAL_MS = 1000;

/** Longest wait of a flush that the page's leaving waits for. */
export const LEAVE_FLUSH_LIMIT_MS = 5000;

/** What the note says when the storage holds a newer version than the one it was written on. */
export const CONFLICT_MESSAGE = 'Заметка изменилась в другом окне.';

/** Said in place of the conflict when the note was moved to the trash in another window. */
export const TRASHED_CONFLICT_MESSAGE = 'Заметку переместили в корзину в другом окне.';

/** Said when a draft newer than the stored note was put back into it and saved. */
export const RESTORED_MESSAGE = 'Восстановлен несохранённый текст';

/** How an open ended. */
export type OpenResult = 'opened' | 'failed' | 'replaced';

/** A draft put back into the note it belongs to when the note opened; "Отменить" returns to the stored text. */
export interface RestoredNotice {
  readonly noteId: string;
  readonly origin: number;
  readonly stored: ActiveNote;
  readonly draft: LocalDraft;
}

/** What views read of the session; a new record after every change. */
export interface NotesSessionView {
  readonly state: OpenNoteState;
  readonly error: string | null;
  readonly restored: RestoredNotice | null;
  /** The note a deletion is under way for, open or not. */
  readonly deletingId: string | null;
}

/** The calls the session makes on the storage service. */
export type SessionClient = SaveClient & Pick<BackendClient, 'getNote' | 'deleteNote'>;

function errorMessage(error: unknown, fallback: string): string {
  return errorText(error, fallback);
}

function isUnauthorized(error: unknown): boolean {
  return error instanceof BackendClientError && error.statusCode === 401;
}

function isNotFound(error: unknown): boolean {
  return error instanceof BackendClientError && error.statusCode === 404;
}

/** A copy of a document under another note's id. */
function documentFor(document: NoteDocument, id: string): NoteDocument {
  return document.id === id ? document : { ...document, id };
}

/** The note with a draft's content, under the note's id. */
function withDraft(note: ActiveNote, draft: LocalDraft): ActiveNote {
  return { ...note, title: draft.title, document: documentFor(draft.document, note.id), entities: [...draft.entities], mood: draft.mood };
}

/**
 * Whether a draft was written on what the server holds now: on the stored
 * version itself, or on the save that was on its way when the draft was kept
 * and that the server now holds as the next version.
 */
export function draftFollowsStored(draft: LocalDraft, stored: ActiveNote): boolean {
  if (stored.version === undefined || draft.baseVersion === undefined) return false;
  if (draft.baseVersion === stored.version) return true;
  return draft.pendingHash !== undefined && draft.baseVersion + 1 === stored.version && contentHash(storedSnapshot(stored)) === draft.pendingHash;
}

/**
 * The one owner of a person's unsaved words in this page: the open note's
 * state (see `openNoteTransition`), the save queue, the local drafts, the
 * autosave and draft timers. Views subscribe to `view`; every way of leaving
 * the open note goes through `leave`, which applies `leavePlan`. Nothing is
 * serialized while typing except the draft written at most once a second.
 */
export class NotesSession {
  readonly queue: NoteSaveQueue;
  private current: NotesSessionView = { state: NO_OPEN_NOTE, error: null, restored: null, deletingId: null };
  private readonly listeners = new Set<() => void>();
  private readonly resetListeners = new Set<() => void>();
  private userId: string | null = null;
  private connected = false;
  private origin = 0;
  private openSeq = 0;
  private autosaveTimer: ReturnType<typeof setTimeout> | undefined;
  private draftTimer: ReturnType<typeof setTimeout> | undefined;
  private lastDraftAt = Number.NEGATIVE_INFINITY;
  private applied: { origin: number; key: string } | null = null;
  /** The last words sent of the note left last: keys that still arrive for it are added to them. */
  private left: { readonly request: SaveRequest; readonly send: boolean } | null = null;
  /** The storage trouble shown as the error, while saves wait for it to pass. */
  private storageFault: string | null = null;

  constructor(
    private readonly queryClient: QueryClient,
    private readonly client: SessionClient = backendClient,
    readonly drafts: LocalDraftStore = localDrafts,
  ) {
    this.queue = new NoteSaveQueue(queryClient, client, drafts);
    this.queue.subscribe((outcome) => this.onOutcome(outcome));
  }

  /** Calls the listener after every change of `view`. */
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Calls the listener when the storage state is dropped (sign-out, a refused token). */
  onReset(listener: () => void): () => void {
    this.resetListeners.add(listener);
    return () => this.resetListeners.delete(listener);
  }

  /** The current view record. */
  view = (): NotesSessionView => this.current;

  /** The note shown in the editor. */
  get activeNote(): ActiveNote | null {
    return openedNote(this.current.state)?.note ?? null;
  }

  /** This page session's name in the drafts. */
  get sessionId(): string {
    return this.queue.sessionId;
  }

  /** The signed-in user, under whose name drafts are kept. */
  setUser(userId: string | null): void {
    this.userId = userId;
  }

  /** Whether the storage answers: autosave waits while it does not. */
  setConnected(connected: boolean): void {
    if (connected === this.connected) return;
    this.connected = connected;
    if (connected) this.scheduleAutosave();
  }

  private dispatch(event: OpenNoteEvent): void {
    const state = openNoteTransition(this.current.state, event);
    if (state !== this.current.state) this.update({ state });
  }

  private update(change: Partial<NotesSessionView>): void {
    this.current = { ...this.current, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  /** Says why the server keeps nothing now (a full disk, a storage down) while the save waits for its retry. */
  private showStorageFault(error: unknown): void {
    const message = storageFaultMessage(error);
    if (message === null) return;
    this.storageFault = message;
    this.setError(message);
  }

  /** A save went through: the storage's trouble, if shown, is over. */
  private clearStorageFault(): void {
    if (this.storageFault !== null && this.current.error === this.storageFault) this.setError(null);
    this.storageFault = null;
  }

  /** Replaces the error shown beside the open note. */
  setError(error: string | null): void {
    if (error !== this.current.error) this.update({ error });
  }

  private open(): OpenedNote | null {
    return openedNote(this.current.state);
  }

  /** Whether the open note has words worth keeping that the server does not hold. */
  private worthKeeping(open: OpenedNote): boolean {
    return !open.note.isNew || hasNoteContent(open.note);
  }

  private capture(open: OpenedNote): SaveRequest {
    const { note } = open;
    const request: SaveRequest = {
      noteId: note.id,
      userId: this.userId,
      title: note.title,
      document: note.document,
      entities: sortEntities(note.entities),
      mood: normaliseMood(note.mood ?? null),
      origin: open.origin,
      seq: this.queue.sequence(),
      revision: open.revision,
      ...(note.entryDate !== undefined ? { entryDate: note.entryDate } : {}),
    };
    return open.savedVersion === undefined ? request : { ...request, baseVersion: open.savedVersion };
  }

  // Changes made in the editor.

  /** Applies a change to the open note (or, for keys that arrive just after it was left, to the words sent for it). */
  edit(noteId: string, change: (note: ActiveNote) => ActiveNote): void {
    const open = this.open();
    if (open === null || open.note.id !== noteId) {
      this.editLeftNote(noteId, change);
      return;
    }
    this.dispatch({ type: 'edited', noteId, change });
    this.afterEdit();
  }

  private editLeftNote(noteId: string, change: (note: ActiveNote) => ActiveNote): void {
    const left = this.left?.request;
    if (left === undefined || left.noteId !== noteId) return;
    const before: ActiveNote = { id: noteId, title: left.title, document: left.document, entities: [...left.entities], mood: left.mood ?? null, isNew: left.baseVersion === undefined };
    const after = change(before);
    if (after === before) return;
    const request: SaveRequest = { ...left, title: after.title, document: after.document, entities: sortEntities(after.entities), mood: normaliseMood(after.mood ?? null), seq: this.queue.sequence() };
    const send = this.left?.send === true;
    this.left = { request, send };
    this.queue.keepDraft(request);
    if (send) void this.queue.save(request);
  }

  /** Text typed for a note whose editor is gone (the next note is opening, or opened): added at the end of its words. */
  typeInto(noteId: string, text: string): void {
    this.edit(noteId, (note) => ({ ...note, document: appendTypedText(note.document, text) }));
  }

  /** The editor's document changed; it names its note by its id. */
  updateDocument(document: NoteDocument): void {
    const id = document.id || this.activeNote?.id;
    if (id !== undefined) this.edit(id, (note) => (note.document === document ? note : { ...note, document }));
  }

  /** The open note's title changed. */
  updateTitle(title: string): void {
    const id = this.activeNote?.id;
    if (id !== undefined) this.edit(id, (note) => (note.title === title ? note : { ...note, title }));
  }

  /** Replaces the open note's entity list (functional, so it never works on a stale list). */
  updateEntities(update: (current: readonly Entity[]) => Entity[]): void {
    const id = this.activeNote?.id;
    if (id !== undefined) this.edit(id, (note) => ({ ...note, entities: update(note.entities) }));
  }

  /** Dates the open note: the list moves it to its new day once saved. */
  setEntryDate(entryDate: string): void {
    const note = this.activeNote;
    if (note === null || note.entryDate === entryDate) return;
    this.edit(note.id, (current) => ({ ...current, entryDate }));
  }

  /** Sets the open note's mood; the cached lists show it at once. */
  setMood(mood: MoodEntry | null): void {
    const note = this.activeNote;
    if (note === null) return;
    const normalised = normaliseMood(mood);
    if (!note.isNew) notesListCaches.mood(this.queryClient, note.id, normalised);
    this.edit(note.id, (current) => ({ ...current, mood: normalised }));
  }

  private afterEdit(): void {
    this.scheduleAutosave();
    this.scheduleDraft();
  }

  // Saving.

  private canAutosave(): boolean {
    const { state } = this.current;
    const open = openedNote(state);
    if (open === null || !this.connected || !isOpenDirty(open)) return false;
    if (state.phase === 'conflict' || state.phase === 'deleting' || state.phase === 'leaving' || state.phase === 'loading') return false;
    return this.worthKeeping(open);
  }

  private scheduleAutosave(): void {
    clearTimeout(this.autosaveTimer);
    this.autosaveTimer = undefined;
    if (!this.canAutosave()) return;
    this.autosaveTimer = setTimeout(() => {
      this.autosaveTimer = undefined;
      void this.save();
    }, AUTOSAVE_DELAY_MS);
  }

  /** Writes the open note's words to browser storage now, or once a second has passed since the last write. */
  private scheduleDraft(): void {
    if (this.draftTimer !== undefined) return;
    const wait = this.lastDraftAt + DRAFT_INTERVAL_MS - Date.now();
    if (wait <= 0) {
      this.writeDraft();
      return;
    }
    this.draftTimer = setTimeout(() => {
      this.draftTimer = undefined;
      this.writeDraft();
    }, wait);
  }

  private writeDraft(): void {
    const open = this.open();
    if (open === null || !isOpenDirty(open) || !this.worthKeeping(open)) return;
    this.lastDraftAt = Date.now();
    this.queue.keepDraft(this.capture(open));
  }

  /** Saves the open note when it has words the server does not hold (never a blank new note, never under a conflict). */
  async save(): Promise<void> {
    const { state } = this.current;
    const open = openedNote(state);
    if (open === null || state.phase === 'deleting' || state.phase === 'conflict' || state.phase === 'leaving') return;
    if (!this.worthKeeping(open)) return;
    clearTimeout(this.autosaveTimer);
    this.autosaveTimer = undefined;
    this.setError(null);
    this.dispatch({ type: 'save-started', origin: open.origin, revision: open.revision });
    await this.queue.save(this.capture(open));
  }

  /** Starts a save of the open note when it has unsaved changes. */
  flush(): void {
    if (isOpenDirty(this.open())) void this.save();
  }

  private onOutcome(outcome: SaveOutcome): void {
    const open = this.open();
    const forOpen = open !== null && open.note.id === outcome.request.noteId && open.origin === outcome.request.origin;
    const revision = outcome.request.revision ?? 0;
    if (outcome.kind === 'saved') {
      if (forOpen) {
        this.dispatch({ type: 'saved', origin: open.origin, revision, version: outcome.note.version, updatedAt: outcome.note.updatedAt });
        this.forgetAppliedDraft(open.origin);
      }
      this.clearStorageFault();
    } else if (outcome.kind === 'unchanged') {
      const version = this.queue.savedVersion(outcome.request.noteId);
      if (forOpen && version !== undefined) this.dispatch({ type: 'saved', origin: open.origin, revision, version, updatedAt: open.lastSavedAt ?? '' });
    } else if (outcome.kind === 'failed') {
      if (isUnauthorized(outcome.error)) this.reset('signed-out-elsewhere');
      else if (forOpen && outcome.conflict) {
        const message = isNoteInTrash(outcome.error) ? TRASHED_CONFLICT_MESSAGE : CONFLICT_MESSAGE;
        this.dispatch({ type: 'conflicted', origin: open.origin, message });
        this.setError(message);
      } else if (forOpen) {
        const trouble = isRetryable(outcome.error) ? ({ kind: 'offline' } as const) : ({ kind: 'refused', message: errorMessage(outcome.error, 'Не удалось сохранить заметку') } as const);
        this.dispatch({ type: 'save-failed', origin: open.origin, trouble });
        if (trouble.kind === 'refused') this.setError(trouble.message);
        else this.showStorageFault(outcome.error);
      }
    }
    // Changes left behind by a save go next; a failed save waits for its retry or the next change.
    if (outcome.kind === 'saved' || outcome.kind === 'unchanged') this.scheduleAutosave();
  }

  // Opening and leaving.

  /**
   * The one rule for the open note's unsaved words when it is left, for any
   * reason (see `leavePlan`); resolves when what must be waited for is sent
   * (at most `limitMs`).
   */
  async leave(reason: LeaveReason, limitMs = LEAVE_FLUSH_LIMIT_MS): Promise<void> {
    clearTimeout(this.autosaveTimer);
    this.autosaveTimer = undefined;
    const open = this.open();
    const plan = leavePlan(this.current.state, reason, open !== null && this.worthKeeping(open));
    // Keys that still arrive for the note are added to its words as they stood now.
    if (open !== null && plan.send !== 'keepalive') this.left = { request: this.capture(open), send: plan.send !== 'none' || !plan.draft };
    let done: Promise<unknown> | null = null;
    if (open !== null && plan.send !== 'none' && plan.send !== 'keepalive') this.dispatch({ type: 'save-started', origin: open.origin, revision: open.revision });
    if (open !== null && (plan.draft || plan.send !== 'none')) {
      const request = this.capture(open);
      if (plan.draft) this.queue.keepDraft(request);
      if (plan.send === 'queue' || plan.send === 'wait') {
        this.left = { request, send: true };
        const sent = this.queue.save(request);
        if (plan.send === 'wait') done = sent.then(() => this.queue.idle());
      } else if (plan.send === 'keepalive') this.queue.saveAsPageLeaves(request);
    }
    if (reason === 'sign-out' || reason === 'statistics' || reason === 'window-close') done ??= this.queue.idle();
    if (done === null) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    await Promise.race([done, new Promise<void>((resolve) => (timer = setTimeout(resolve, limitMs)))]);
    clearTimeout(timer);
  }

  /** Opens a blank new note (or the given one, e.g. a copy carrying words) in place of the open one. */
  create(note: ActiveNote = blankNote(), reason: LeaveReason = 'new-note'): void {
    this.openSeq += 1;
    void this.leave(reason);
    this.setError(null);
    this.origin += 1;
    this.dispatch({ type: 'created', note, origin: this.origin, edited: note.isNew && hasNoteContent(note) });
    this.update({ restored: null });
    if (isOpenDirty(this.open())) {
      this.writeDraft();
      this.scheduleAutosave();
    }
  }

  /**
   * Opens a stored note: waits for a save of it still on its way, then
   * shows what the server holds. A draft of the note written on that very
   * version is put back at once and saved (`restored` says so); other drafts
   * are offered beside it. The last requested open wins.
   */
  async openNote(id: string, reason: LeaveReason = 'switch'): Promise<OpenResult> {
    const seq = ++this.openSeq;
    this.setError(null);
    this.dispatch({ type: 'load-started', noteId: id, seq });
    try {
      await this.queue.settled(id);
      const stored = noteFromWire(await fetchNoteDetail(this.queryClient, id, this.client as BackendClient));
      if (seq !== this.openSeq) return 'replaced';
      const draft = this.applicableDraft(stored);
      this.leaveBefore(seq, reason);
      this.origin += 1;
      const origin = this.origin;
      const note = draft === null ? stored : withDraft(stored, draft);
      this.dispatch({ type: 'loaded', seq, note, origin, editorKey: `${id}:${stored.updatedAt ?? ''}${draft === null ? '' : ':restored'}`, edited: draft !== null });
      // The same note opened again (the address and the automatic choice may both ask) keeps the notice of its restored words.
      const kept = this.current.restored;
      const restored = draft !== null ? { noteId: id, origin, stored, draft } : kept !== null && kept.noteId === id ? { ...kept, origin } : null;
      this.update({ restored });
      if (draft !== null) {
        this.applied = { origin, key: draftKey(draft) };
        void this.save();
      }
      return 'opened';
    } catch (failure) {
      if (seq !== this.openSeq) return 'replaced';
      this.dispatch({ type: 'load-failed', seq });
      if (isUnauthorized(failure)) this.reset('signed-out-elsewhere');
      this.setError(errorMessage(failure, `Не удалось открыть заметку «${id}»`));
      return 'failed';
    }
  }

  /** Leaves the note shown while the next one loaded (its words are handed over as the plan says). */
  private leaveBefore(seq: number, reason: LeaveReason): void {
    const { state } = this.current;
    if (state.phase === 'loading' && state.seq === seq) void this.leave(reason);
  }

  /** The newest draft, of any session, written on what the server holds and saying something else. */
  private applicableDraft(stored: ActiveNote): LocalDraft | null {
    if (this.userId === null) return null;
    const snapshot = storedSnapshot(stored);
    const candidates = this.drafts.read(this.userId).filter((draft) => draft.noteId === stored.id && draftFollowsStored(draft, stored));
    const newest = candidates.at(-1);
    return newest === undefined || storedSnapshot(newest) === snapshot ? null : newest;
  }

  private forgetAppliedDraft(origin: number): void {
    const applied = this.applied;
    if (applied === null || applied.origin !== origin || this.userId === null) return;
    this.applied = null;
    this.drafts.dropWhere(this.userId, (draft) => draftKey(draft) === applied.key);
  }

  /** "Отменить" after a draft was put back: the stored text returns (saved as the next version); the words stay as a draft to restore. */
  undoRestore(): void {
    const restored = this.current.restored;
    const open = this.open();
    if (restored === null || open === null || open.origin !== restored.origin) return;
    if (this.userId !== null) this.drafts.keep(this.userId, { ...draftOf({ ...open.note, noteId: open.note.id }, undefined, `${this.sessionId}-undone`) });
    this.applied = null;
    const seq = ++this.openSeq;
    this.dispatch({ type: 'load-started', noteId: open.note.id, seq });
    this.origin += 1;
    const note: ActiveNote = { ...restored.stored, version: open.savedVersion ?? restored.stored.version, updatedAt: open.lastSavedAt ?? restored.stored.updatedAt };
    this.dispatch({ type: 'loaded', seq, note, origin: this.origin, editorKey: `${note.id}:${note.updatedAt ?? ''}:undone`, edited: true });
    this.update({ restored: null });
    void this.save();
  }

  /** Puts a kept draft back: into its note when written on the stored version, else as a new note (never over the stored text). */
  async restoreDraft(key: string): Promise<void> {
    const user = this.userId;
    const all = user === null ? [] : this.drafts.read(user);
    const draft = all.find((entry) => draftKey(entry) === key) ?? all.filter((entry) => entry.noteId === key).at(-1);
    if (user === null || draft === undefined) return;
    let stored: ActiveNote | null = null;
    try {
      stored = noteFromWire(await fetchNoteDetail(this.queryClient, draft.noteId, this.client as BackendClient));
    } catch (failure) {
      if (!isNotFound(failure)) {
        this.setError(errorMessage(failure, `Не удалось открыть заметку «${draft.noteId}»`));
        return;
      }
    }
    const open = this.open();
    if (stored !== null && storedSnapshot(stored) === storedSnapshot(draft)) {
      this.drafts.dropWhere(user, (entry) => draftKey(entry) === draftKey(draft));
      if (open?.note.id !== draft.noteId) await this.openNote(draft.noteId, 'restore');
      return;
    }
    if (stored !== null && draftFollowsStored(draft, stored) && open?.note.id !== draft.noteId) {
      const seq = ++this.openSeq;
      this.dispatch({ type: 'load-started', noteId: draft.noteId, seq });
      this.leaveBefore(seq, 'restore');
      this.origin += 1;
      this.dispatch({ type: 'loaded', seq, note: withDraft(stored, draft), origin: this.origin, editorKey: `${draft.noteId}:${stored.updatedAt ?? ''}:restored`, edited: true });
      this.applied = { origin: this.origin, key: draftKey(draft) };
      this.update({ restored: null });
      void this.save();
      return;
    }
    const id = newNoteId();
    const copy: ActiveNote = { id, title: draft.title, document: documentFor(draft.document, id), entities: [...draft.entities], mood: draft.mood, isNew: true };
    this.create(copy, 'restore');
    this.applied = { origin: this.origin, key: draftKey(draft) };
  }

  /** Forgets a kept draft the person chose to throw away. */
  discardDraft(key: string): void {
    if (this.userId === null) return;
    const matches = (draft: LocalDraft) => draftKey(draft) === key;
    if (this.drafts.read(this.userId).some(matches)) this.drafts.dropWhere(this.userId, matches);
    else this.drafts.drop(this.userId, key);
  }

  /** "Сохранить мою версию копией": the conflicting words become a new note titled "… (копия)"; the stored one stays as it is. */
  saveConflictAsCopy(): void {
    const { state } = this.current;
    if (state.phase !== 'conflict') return;
    const { note } = state.open;
    const id = newNoteId();
    this.create({ id, title: `${note.title.trim() || 'Без названия'} (копия)`, document: documentFor(note.document, id), entities: note.entities, mood: note.mood ?? null, isNew: true }, 'conflict-reload');
    // The copy's own draft carries the words now.
    if (this.userId !== null) this.drafts.drop(this.userId, note.id, this.sessionId);
  }

  /**
   * "Загрузить сохранённую" (the view has kept the words in the note's
   * history first): the stored version opens; this page's draft of the
   * words stays until a save of the note, and other pages' drafts are never
   * touched.
   */
  async reloadConflictedNote(): Promise<void> {
    const { state } = this.current;
    if (state.phase !== 'conflict') return;
    await this.leave('conflict-reload');
    this.setError(null);
    await this.openNote(state.open.note.id, 'conflict-reload');
  }

  /**
   * Deletes a note. A new note never stored goes without a request; the
   * open note stops saving first (its running save ends, waiting ones are
   * dropped). Resolves once the server answered.
   */
  async deleteNote(id: string): Promise<'deleted' | 'discarded' | 'failed'> {
    const open = this.open();
    const user = this.userId;
    if (open !== null && open.note.isNew && open.note.id === id && !this.queue.busyWith(id) && this.queue.savedVersion(id) === undefined) {
      this.setError(null);
      this.dispatch({ type: 'delete-started', noteId: id });
      this.queue.endDelete(id, true, user);
      return 'discarded';
    }
    this.setError(null);
    this.dispatch({ type: 'delete-started', noteId: id });
    this.update({ deletingId: id });
    try {
      await this.queue.beginDelete(id);
      await this.client.deleteNote(id);
      this.queue.endDelete(id, true, user);
      notesListCaches.removed(this.queryClient, id);
      return 'deleted';
    } catch (failure) {
      this.queue.endDelete(id, false, user);
      this.dispatch({ type: 'delete-failed', noteId: id });
      if (isUnauthorized(failure)) this.reset('signed-out-elsewhere');
      this.setError(errorMessage(failure, 'Не удалось удалить заметку'));
      return 'failed';
    } finally {
      this.update({ deletingId: null });
    }
  }

  /** Whether the note shown is the one being deleted. */
  deletingOpen(id: string): boolean {
    const { state } = this.current;
    return state.phase === 'deleting' && state.open.note.id === id;
  }

  /**
   * Drops the storage state (sign-out, a token the server refused): the
   * open note's words are kept as a draft first, the cached lists go.
   */
  reset(reason: LeaveReason = 'signed-out-elsewhere'): void {
    void this.leave(reason);
    this.openSeq += 1;
    this.origin += 1;
    this.applied = null;
    this.left = null;
    clearTimeout(this.draftTimer);
    this.draftTimer = undefined;
    this.dispatch({ type: 'closed' });
    this.update({ restored: null });
    // After signing in again, what this page kept is offered back like another page's words.
    this.queue.renewSession();
    this.queryClient.removeQueries({ queryKey: QueryKeys.backend.notes.all });
    this.queryClient.removeQueries({ queryKey: QueryKeys.backend.entities });
    this.queryClient.removeQueries({ queryKey: QueryKeys.backend.entityCategories });
    for (const listener of [...this.resetListeners]) listener();
  }

  /** The view that showed the session goes: the open note is left and closed. */
  end(): void {
    void this.leave('session-end');
    this.openSeq += 1;
    clearTimeout(this.draftTimer);
    this.draftTimer = undefined;
    this.dispatch({ type: 'closed' });
  }

  /** For a page that is going away: the open note's words are kept locally and sent with `keepalive`. */
  pageLeaves(): void {
    void this.leave('page-leave');
  }

  /** Drafts of this user that the server already holds are forgotten silently (drafts of this page's own saves excepted). */
  reconcileDrafts(): void {
    const user = this.userId;
    if (user === null) return;
    for (const draft of this.drafts.read(user)) {
      if (draft.sessionId === this.sessionId) continue;
      fetchNoteDetail(this.queryClient, draft.noteId, this.client as BackendClient).then(
        (stored) => {
          if (storedSnapshot(noteFromWire(stored)) === storedSnapshot(draft)) this.drafts.dropWhere(user, (entry) => draftKey(entry) === draftKey(draft));
        },
        () => undefined,
      );
    }
  }

  /** The drafts offered back: of other page sessions, except the one put back into the open note. */
  offeredDrafts(): LocalDraft[] {
    if (this.userId === null) return [];
    const appliedKey = this.applied?.key;
    return this.drafts.read(this.userId).filter((draft) => draft.sessionId !== this.sessionId && draftKey(draft) !== appliedKey);
  }
}

const sessions = new WeakMap<QueryClient, NotesSession>();

/** The notes session of a cache: one per page, so saves outlive the views that started them. */
export function notesSessionFor(queryClient: QueryClient, client?: SessionClient, drafts?: LocalDraftStore): NotesSession {
  let session = sessions.get(queryClient);
  if (session === undefined) {
    session = new NotesSession(queryClient, client, drafts);
    sessions.set(queryClient, session);
  }
  return session;
}
