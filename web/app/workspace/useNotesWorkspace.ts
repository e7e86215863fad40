import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useInfiniteQuery, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import {
  backendClient,
  BackendClientError,
  blankNote,
  connectionFromSessionQuery,
  deleteNoteMutation,
  fetchNoteDetail,
  newNoteId,
  noteFromWire,
  notesListQuery,
  QueryKeys,
  sessionQuery,
  workspaceServerError,
  type ActiveNote,
  type BackendClient,
  type ServerErrorInfo,
  type StorageConnection,
} from '../../api';
import type { NoteDocument } from '../../core';
import { useEntityCatalog, type EntityCatalog } from '../../features/entities';
import { normaliseMood, sortEntities, type Entity, type MoodEntry } from '../../features/records';
import { chooseAutoOpen } from './autoOpen';
import { localDrafts as pageDrafts, type LocalDraft, type LocalDraftStore } from './localDrafts';
import {
  loadedEntries,
  mostRecentEntry,
  removeListEntry,
  setListEntryMood,
  type NoteListItem,
  type NotesListData,
} from './notesListCache';
import { hasNoteContent, noteSnapshot, storedSnapshot } from './noteSnapshot';
import { draftOf, saveQueueFor, type SaveOutcome, type SaveRequest } from './saveQueue';
import { overlayActiveNote, searchNoteHits, type NoteSearchHit } from './shownNotes';

/** Quiet time after the last change before the open note saves by itself. */
export const AUTOSAVE_DELAY_MS = 600;

/** Longest wait of a flush that the page's leaving waits for. */
export const LEAVE_FLUSH_LIMIT_MS = 5000;

/** What the note says when the storage holds a newer version than the one it was written on. */
export const CONFLICT_MESSAGE = 'Заметка изменилась в другом окне.';

/** A save refused because the note changed elsewhere; the local text stays open. */
export interface SaveConflict {
  readonly noteId: string;
  readonly message: string;
}

/** How an open ended. */
export type OpenResult = 'opened' | 'failed' | 'replaced';

/** Options of `useNotesWorkspace`. */
export interface NotesWorkspaceOptions {
  /** The signed-in user: unsaved words are kept in browser storage under this id. */
  readonly userId: string | null;
  readonly client?: BackendClient;
  readonly drafts?: LocalDraftStore;
}

/** The notes workspace: the open note, the list, the connection and every operation on them. */
export interface NotesWorkspace {
  session: StorageConnection;
  notes: NoteListItem[];
  activeNote: ActiveNote | null;
  editorInstanceKey: string | null;
  loadingNoteId: string | null;
  deletingNoteId: string | null;
  error: string | null;
  lastSavedAt: string | null;
  serverError: ServerErrorInfo | null;
  loadingNotes: boolean;
  loadingMoreNotes: boolean;
  hasMoreNotes: boolean;
  isDirty: boolean;
  canSave: boolean;
  conflict: SaveConflict | null;
  /** Unsaved words of earlier visits (or of failed saves) that can be brought back. */
  restorableDrafts: LocalDraft[];
  entitiesCatalog: Entity[];
  allKnownEntities: EntityCatalog['allKnownEntities'];
  entityCategories: EntityCatalog['entityCategories'];
  entityNoteIds: EntityCatalog['entityNoteIds'];
  catalogError: string | null;
  connectToYandex(): void;
  refreshSession(): Promise<void>;
  refreshNotes(): Promise<void>;
  fetchMoreNotes(): void;
  createNote(): void;
  /** Resolves when the note opened ("opened"), failed ("failed") or a later open or create replaced it ("replaced"). */
  openNote(id: string): Promise<OpenResult>;
  updateDocument(document: NoteDocument): void;
  updateTitle(title: string): void;
  addEntityLink: EntityCatalog['addEntityLink'];
  removeEntityLink: EntityCatalog['removeEntityLink'];
  createEntityCategory: EntityCatalog['createEntityCategory'];
  persistEntityInCatalog: EntityCatalog['persistEntityInCatalog'];
  findCatalogEntity: EntityCatalog['findCatalogEntity'];
  setMood(mood: MoodEntry | null): void;
  saveActiveNote(): Promise<void>;
  deleteNote(id: string): Promise<void>;
  searchNotes(query: string): NoteSearchHit[];
  /** Starts a save of the open note when it has unsaved changes (not awaited by callers that switch notes). */
  flush(): void;
  /** Waits for the running save, then saves the open note; gives up after `limitMs`. Unsaved words stay in browser storage until saved. */
  flushAndWait(limitMs?: number): Promise<void>;
  /** For a page that is going away: keeps the open note's unsaved words locally and sends them with `keepalive`. */
  flushAsPageLeaves(): void;
  saveConflictAsCopy(): void;
  reloadConflictedNote(): Promise<void>;
  restoreDraft(noteId: string): Promise<void>;
  discardDraft(noteId: string): void;
}

const NO_DRAFTS: LocalDraft[] = [];

function errorMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== '' ? error.message : fallback;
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

/**
 * The notes workspace state. The open note saves itself 600 ms after the
 * last change through the page's save queue (`saveQueueFor`), so a save
 * outlives note switches and unmounts; an answer changes the open note's
 * saved state only when it belongs to that opening of that note.
 */
export function useNotesWorkspace({ userId, client = backendClient, drafts = pageDrafts }: NotesWorkspaceOptions): NotesWorkspace {
  const queryClient = useQueryClient();
  const queue = saveQueueFor(queryClient, client, drafts);

  const [activeNote, setActiveState] = useState<ActiveNote | null>(null);
  const [editorInstanceKey, setEditorInstanceKey] = useState<string | null>(null);
  const [loadingNoteId, setLoadingNoteId] = useState<string | null>(null);
  const [deletingNoteId, setDeletingNoteId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [lastSavedAt, setLastSavedAt] = useState<string | null>(null);
  const [savedSnapshot, setSavedSnapshotState] = useState<string | null>(null);
  const [conflict, setConflictState] = useState<SaveConflict | null>(null);
  const [saveTick, setSaveTick] = useState(0);

  // Mirrors for work that runs outside a render (timers, answers, page events).
  const activeRef = useRef<ActiveNote | null>(null);
  const savedSnapshotRef = useRef<string | null>(null);
  const savedVersionRef = useRef<number | undefined>(undefined);
  const conflictRef = useRef<SaveConflict | null>(null);
  const originRef = useRef(0);
  const openSeqRef = useRef(0);
  const deletingActiveRef = useRef(false);
  const userIdRef = useRef(userId);
  userIdRef.current = userId;

  const setActive = useCallback((next: ActiveNote | null | ((current: ActiveNote | null) => ActiveNote | null)) => {
    const value = typeof next === 'function' ? next(activeRef.current) : next;
    activeRef.current = value;
    setActiveState(value);
  }, []);
  const setSavedSnapshot = useCallback((snapshot: string | null) => {
    savedSnapshotRef.current = snapshot;
    setSavedSnapshotState(snapshot);
  }, []);
  const setConflict = useCallback((value: SaveConflict | null) => {
    conflictRef.current = value;
    setConflictState(value);
  }, []);

  // Server state.
  const sessionResult = useQuery(sessionQuery(client));
  const rawAuthenticated = sessionResult.data?.authenticated === true;
  const sessionView = useMemo(
    () => ({ data: sessionResult.data, error: sessionResult.error, isLoading: sessionResult.isLoading }),
    [sessionResult.data, sessionResult.error, sessionResult.isLoading],
  );
  const session = useMemo(() => connectionFromSessionQuery(sessionView), [sessionView]);
  const listResult = useInfiniteQuery({ ...notesListQuery(null, client), enabled: rawAuthenticated });
  const serverError = workspaceServerError(sessionView, listResult.error);
  const entries = useMemo(() => loadedEntries(listResult.data as NotesListData | undefined), [listResult.data]);
  const entriesRef = useRef(entries);
  entriesRef.current = entries;
  const listSettled = listResult.isFetched && !(listResult.isFetching && !listResult.isFetchingNextPage);
  const loadingNotes = listResult.data === undefined || (listResult.isFetching && !listResult.isFetchingNextPage);
  const deleteMutation = useMutation(deleteNoteMutation(client));

  const notes = useMemo(() => overlayActiveNote(entries, activeNote), [entries, activeNote]);

  // The entity catalog reads the notes' entity lists: entries, with the open note's live list.
  const activeId = activeNote?.id ?? null;
  const activeIsNew = activeNote?.isNew ?? false;
  const activeEntities = activeNote?.entities ?? null;
  const noteEntityLists = useMemo(() => {
    const lists = entries.map((entry) => ({
      id: entry.id,
      entities: entry.id === activeId && activeEntities !== null ? sortEntities(activeEntities) : (entry.entities ?? []),
    }));
    if (activeIsNew && activeId !== null && activeEntities !== null && !lists.some((list) => list.id === activeId)) {
      lists.push({ id: activeId, entities: activeEntities });
    }
    return lists;
  }, [entries, activeId, activeIsNew, activeEntities]);
  const updateActiveEntities = useCallback(
    (update: (current: readonly Entity[]) => Entity[]) => setActive((current) => (current ? { ...current, entities: update(current.entities) } : current)),
    [setActive],
  );
  const catalog = useEntityCatalog({ enabled: rawAuthenticated, noteEntityLists, activeEntities, updateActiveEntities, client });
  const resetEntityStateRef = useRef(catalog.resetEntityState);
  resetEntityStateRef.current = catalog.resetEntityState;

  const isDirty = useMemo(
    () => activeNote !== null && (savedSnapshot === null || noteSnapshot(activeNote) !== savedSnapshot),
    [activeNote, savedSnapshot],
  );
  const dirtyNow = useCallback(() => {
    const note = activeRef.current;
    return note !== null && (savedSnapshotRef.current === null || noteSnapshot(note) !== savedSnapshotRef.current);
  }, []);
  /** Whether the open note has words worth keeping. */
  const worthKeeping = useCallback(() => {
    const note = activeRef.current;
    return note !== null && dirtyNow() && (!note.isNew || hasNoteContent(note));
  }, [dirtyNow]);

  const capture = useCallback(
    (note: ActiveNote): SaveRequest => {
      const request: SaveRequest = {
        noteId: note.id,
        userId: userIdRef.current,
        title: note.title,
        document: note.document,
        entities: sortEntities(note.entities),
        mood: normaliseMood(note.mood ?? null),
        origin: originRef.current,
        seq: queue.sequence(),
      };
      return savedVersionRef.current === undefined ? request : { ...request, baseVersion: savedVersionRef.current };
    },
    [queue],
  );

  /** Keeps the open note's words in browser storage, offered back later (not tied to a save of this page). */
  const keepOpenNoteAsDraft = useCallback(() => {
    const note = activeRef.current;
    const user = userIdRef.current;
    if (note === null || user === null || !worthKeeping()) return;
    drafts.keep(user, draftOf({ ...note, noteId: note.id }, savedVersionRef.current));
  }, [drafts, worthKeeping]);

  const resetStorageState = useCallback(() => {
    keepOpenNoteAsDraft();
    openSeqRef.current += 1;
    originRef.current += 1;
    setActive(null);
    setEditorInstanceKey(null);
    setLastSavedAt(null);
    setSavedSnapshot(null);
    setConflict(null);
    setLoadingNoteId(null);
    savedVersionRef.current = undefined;
    resetEntityStateRef.current();
    queryClient.removeQueries({ queryKey: QueryKeys.backend.notes.all });
    queryClient.removeQueries({ queryKey: QueryKeys.backend.entities });
    queryClient.removeQueries({ queryKey: QueryKeys.backend.entityCategories });
  }, [keepOpenNoteAsDraft, queryClient, setActive, setConflict, setSavedSnapshot]);

  const saveActiveNote = useCallback(async () => {
    const note = activeRef.current;
    if (note === null || deletingActiveRef.current) return;
    if (note.isNew && !hasNoteContent(note)) return;
    if (conflictRef.current?.noteId === note.id) return;
    setError(null);
    await queue.save(capture(note));
  }, [capture, queue]);

  const flush = useCallback(() => {
    if (dirtyNow()) void saveActiveNote();
  }, [dirtyNow, saveActiveNote]);

  /** Before the open note is replaced: its unsaved words go to the queue, or, while they conflict, to browser storage. */
  const leaveActiveNote = useCallback(() => {
    const note = activeRef.current;
    if (note === null || !worthKeeping()) return;
    if (conflictRef.current?.noteId === note.id) keepOpenNoteAsDraft();
    else if (!deletingActiveRef.current) void queue.save(capture(note));
  }, [capture, keepOpenNoteAsDraft, queue, worthKeeping]);

  const showOpened = useCallback(
    (note: ActiveNote, editorKey: string, saved: string | null) => {
      originRef.current += 1;
      savedVersionRef.current = note.isNew ? undefined : note.version;
      setConflict(null);
      setActive(note);
      setEditorInstanceKey(editorKey);
      setLastSavedAt(note.isNew ? null : (note.updatedAt ?? null));
      setSavedSnapshot(saved);
    },
    [setActive, setConflict, setSavedSnapshot],
  );

  const createNote = useCallback(() => {
    openSeqRef.current += 1;
    setLoadingNoteId(null);
    leaveActiveNote();
    const note = blankNote();
    setError(null);
    showOpened(note, `${note.id}:draft`, null);
  }, [leaveActiveNote, showOpened]);

  const openNoteWith = useCallback(
    async (id: string, leave: boolean): Promise<OpenResult> => {
      const seq = ++openSeqRef.current;
      setError(null);
      setLoadingNoteId(id);
      try {
        // A save of this note still on its way: open what it stores.
        await queue.settled(id);
        const note = noteFromWire(await fetchNoteDetail(queryClient, id, client));
        if (seq !== openSeqRef.current) return 'replaced';
        if (leave) leaveActiveNote();
        showOpened(note, `${id}:${note.updatedAt ?? ''}`, noteSnapshot(note));
        return 'opened';
      } catch (failure) {
        if (seq !== openSeqRef.current) return 'replaced';
        if (isUnauthorized(failure)) resetStorageState();
        setError(errorMessage(failure, `Failed to load note "${id}"`));
        return 'failed';
      } finally {
        if (seq === openSeqRef.current) setLoadingNoteId(null);
      }
    },
    [client, leaveActiveNote, queryClient, queue, resetStorageState, showOpened],
  );
  const openNote = useCallback((id: string) => openNoteWith(id, true), [openNoteWith]);

  const openMostRecentOrCreate = useCallback(
    (list: readonly NoteListItem[]) => {
      const recent = mostRecentEntry(list);
      if (recent !== undefined) void openNoteWith(recent.id, false);
      else createNote();
    },
    [createNote, openNoteWith],
  );

  const deleteNote = useCallback(
    async (id: string) => {
      const active = activeRef.current;
      const user = userIdRef.current;
      const neverStored = active !== null && active.isNew && active.id === id && !queue.busyWith(id) && queue.savedVersion(id) === undefined;
      if (neverStored) {
        setError(null);
        setDeletingNoteId(id);
        queue.endDelete(id, true, user);
        openMostRecentOrCreate(entriesRef.current);
        setDeletingNoteId(null);
        return;
      }
      const isOpen = active !== null && active.id === id;
      if (!isOpen && !entriesRef.current.some((entry) => entry.id === id)) return;
      setError(null);
      setDeletingNoteId(id);
      if (isOpen) deletingActiveRef.current = true;
      try {
        await queue.beginDelete(id);
        await deleteMutation.mutateAsync(id);
        queue.endDelete(id, true, user);
        queryClient.setQueryData<NotesListData>(QueryKeys.backend.notes.listInfinite(), (data) => removeListEntry(data, id));
        queryClient.removeQueries({ queryKey: QueryKeys.backend.notes.detail(id), exact: true });
        if (activeRef.current?.id === id) {
          savedVersionRef.current = undefined;
          openMostRecentOrCreate(loadedEntries(queryClient.getQueryData<NotesListData>(QueryKeys.backend.notes.listInfinite())));
        }
      } catch (failure) {
        queue.endDelete(id, false, user);
        if (isUnauthorized(failure)) resetStorageState();
        setError(errorMessage(failure, 'Не удалось удалить заметку'));
      } finally {
        setDeletingNoteId(null);
        deletingActiveRef.current = false;
      }
    },
    [deleteMutation, openMostRecentOrCreate, queryClient, queue, resetStorageState],
  );

  const updateDocument = useCallback(
    (document: NoteDocument) => setActive((current) => (current ? { ...current, document } : current)),
    [setActive],
  );
  const updateTitle = useCallback((title: string) => setActive((current) => (current ? { ...current, title } : current)), [setActive]);

  const setMood = useCallback(
    (mood: MoodEntry | null) => {
      const normalised = normaliseMood(mood);
      const current = activeRef.current;
      if (current === null) return;
      if (!current.isNew) {
        queryClient.setQueryData<NotesListData>(QueryKeys.backend.notes.listInfinite(), (data) => setListEntryMood(data, current.id, normalised));
      }
      setActive({ ...current, mood: normalised });
    },
    [queryClient, setActive],
  );

  const notesRef = useRef(notes);
  notesRef.current = notes;
  const searchNotes = useCallback(
    (query: string) => searchNoteHits(query, notesRef.current, activeRef.current, () => new Date().toISOString()),
    [],
  );

  // Answers of the save queue: caches are the queue's; the open note's saved state is ours.
  useEffect(
    () =>
      queue.subscribe((outcome: SaveOutcome) => {
        const active = activeRef.current;
        const forOpenNote = active !== null && active.id === outcome.request.noteId && originRef.current === outcome.request.origin;
        if (outcome.kind === 'saved') {
          if (forOpenNote) {
            const { note } = outcome;
            savedVersionRef.current = note.version;
            if (active.isNew) setActive((current) => (current && current.id === note.id ? { ...current, isNew: false, version: note.version, updatedAt: note.updatedAt } : current));
            setLastSavedAt(note.updatedAt);
            setSavedSnapshot(noteSnapshot(outcome.request));
          }
          setSaveTick((tick) => tick + 1);
        } else if (outcome.kind === 'failed') {
          if (isUnauthorized(outcome.error)) resetStorageState();
          else if (forOpenNote && outcome.conflict) {
            setConflict({ noteId: outcome.request.noteId, message: CONFLICT_MESSAGE });
            setError(CONFLICT_MESSAGE);
          } else if (forOpenNote) setError(errorMessage(outcome.error, 'Failed to save note'));
        }
      }),
    [queue, resetStorageState, setActive, setConflict, setSavedSnapshot],
  );

  // Autosave: 600 ms after the last change (and again after a save that left changes behind).
  useEffect(() => {
    if (activeNote === null || !isDirty || !rawAuthenticated || deletingNoteId === activeNote.id) return;
    if (activeNote.isNew && !hasNoteContent(activeNote)) return;
    if (conflict?.noteId === activeNote.id) return;
    const timer = setTimeout(() => void saveActiveNote(), AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [activeNote, isDirty, rawAuthenticated, deletingNoteId, conflict, saveTick, saveActiveNote]);

  // A disconnection drops the storage state (unsaved words are kept locally first).
  const previousStatus = useRef(session.status);
  useEffect(() => {
    if (session.status === 'disconnected' && previousStatus.current !== 'disconnected') resetStorageState();
    previousStatus.current = session.status;
  }, [session.status, resetStorageState]);

  // The automatic choice of the open note, once the list has settled.
  const hasNextPage = listResult.hasNextPage;
  const fetchNextPage = listResult.fetchNextPage;
  useEffect(() => {
    if (session.status !== 'connected' || !listSettled || loadingNoteId !== null || deletingNoteId !== null) return;
    const action = chooseAutoOpen({ entries, active: activeId === null ? null : { id: activeId, isNew: activeIsNew }, hasNextPage });
    if (action.kind === 'create') createNote();
    else if (action.kind === 'load-more') void fetchNextPage();
    else if (action.kind === 'open') {
      leaveActiveNote();
      void openNoteWith(action.id, false);
    }
  }, [session.status, listSettled, entries, activeId, activeIsNew, hasNextPage, loadingNoteId, deletingNoteId, createNote, fetchNextPage, leaveActiveNote, openNoteWith]);

  // Leaving the view never loses the open note's changes.
  const flushRef = useRef(flush);
  flushRef.current = flush;
  useEffect(() => () => flushRef.current(), []);

  // Local drafts: what can be offered back, and silent clean-up of those the server already holds.
  const subscribeDrafts = useCallback((listener: () => void) => drafts.subscribe(listener), [drafts]);
  const draftsVersion = useSyncExternalStore(subscribeDrafts, () => drafts.version, () => 0);
  const storedDrafts = useMemo(() => (userId === null || draftsVersion < 0 ? NO_DRAFTS : drafts.read(userId)), [drafts, userId, draftsVersion]);
  const restorableDrafts = useMemo(
    () => (rawAuthenticated ? storedDrafts.filter((draft) => draft.noteId !== activeId && !queue.busyWith(draft.noteId)) : NO_DRAFTS),
    [rawAuthenticated, storedDrafts, activeId, queue],
  );
  const reconciledFor = useRef<string | null>(null);
  useEffect(() => {
    if (!rawAuthenticated || userId === null || reconciledFor.current === userId) return;
    reconciledFor.current = userId;
    for (const draft of drafts.read(userId)) {
      if (queue.ownsDraft(draft.noteId)) continue;
      fetchNoteDetail(queryClient, draft.noteId, client).then(
        (stored) => {
          if (storedSnapshot(noteFromWire(stored)) === storedSnapshot(draft)) drafts.drop(userId, draft.noteId);
        },
        () => undefined,
      );
    }
  }, [rawAuthenticated, userId, drafts, queue, queryClient, client]);

  const flushAndWait = useCallback(
    async (limitMs = LEAVE_FLUSH_LIMIT_MS) => {
      const note = activeRef.current;
      let done: Promise<unknown> = queue.idle();
      if (note !== null && worthKeeping()) {
        if (conflictRef.current?.noteId === note.id || deletingActiveRef.current) keepOpenNoteAsDraft();
        else {
          const request = capture(note);
          queue.keepDraft(request);
          done = queue.save(request).then(() => queue.idle());
        }
      }
      let timer: ReturnType<typeof setTimeout> | undefined;
      await Promise.race([done, new Promise<void>((resolve) => (timer = setTimeout(resolve, limitMs)))]);
      clearTimeout(timer);
    },
    [capture, keepOpenNoteAsDraft, queue, worthKeeping],
  );

  const flushAsPageLeaves = useCallback(() => {
    const note = activeRef.current;
    if (note === null || !worthKeeping()) return;
    if (conflictRef.current?.noteId === note.id || deletingActiveRef.current) keepOpenNoteAsDraft();
    else queue.saveAsPageLeaves(capture(note));
  }, [capture, keepOpenNoteAsDraft, queue, worthKeeping]);

  const saveConflictAsCopy = useCallback(() => {
    const note = activeRef.current;
    const user = userIdRef.current;
    if (note === null || conflictRef.current?.noteId !== note.id) return;
    const id = newNoteId();
    if (user !== null) drafts.drop(user, note.id);
    setError(null);
    showOpened(
      { id, title: note.title, document: documentFor(note.document, id), entities: note.entities, mood: note.mood ?? null, isNew: true },
      `${id}:draft`,
      null,
    );
  }, [drafts, showOpened]);

  const reloadConflictedNote = useCallback(async () => {
    const current = conflictRef.current;
    const user = userIdRef.current;
    if (current === null) return;
    if (user !== null) drafts.drop(user, current.noteId);
    setConflict(null);
    await openNoteWith(current.noteId, false);
  }, [drafts, openNoteWith, setConflict]);

  const restoreDraft = useCallback(
    async (noteId: string) => {
      const user = userIdRef.current;
      const draft = user === null ? undefined : drafts.read(user).find((entry) => entry.noteId === noteId);
      if (user === null || draft === undefined) return;
      let stored: ActiveNote | null = null;
      try {
        stored = noteFromWire(await fetchNoteDetail(queryClient, noteId, client));
      } catch (failure) {
        if (!isNotFound(failure)) {
          setError(errorMessage(failure, `Failed to load note "${noteId}"`));
          return;
        }
      }
      openSeqRef.current += 1;
      setLoadingNoteId(null);
      leaveActiveNote();
      setError(null);
      const content = { title: draft.title, entities: [...draft.entities], mood: draft.mood };
      if (stored !== null && storedSnapshot(stored) === storedSnapshot(draft)) {
        drafts.drop(user, noteId);
        showOpened(stored, `${noteId}:${stored.updatedAt ?? ''}`, noteSnapshot(stored));
        return;
      }
      if (stored !== null && stored.version === draft.baseVersion) {
        // The stored note is still the one the words were written on: they become its next version.
        showOpened({ ...stored, ...content, document: documentFor(draft.document, noteId) }, `${noteId}:${stored.updatedAt ?? ''}:restored`, noteSnapshot(stored));
      } else {
        const id = newNoteId();
        showOpened({ id, ...content, document: documentFor(draft.document, id), isNew: true }, `${id}:draft`, null);
      }
      // The words stay in browser storage until the restored note is saved.
      const restored = activeRef.current!;
      drafts.drop(user, noteId);
      queue.keepDraft(capture(restored));
    },
    [capture, client, drafts, leaveActiveNote, queryClient, queue, showOpened],
  );

  const discardDraft = useCallback(
    (noteId: string) => {
      if (userIdRef.current !== null) drafts.drop(userIdRef.current, noteId);
    },
    [drafts],
  );

  const connectToYandex = useCallback(() => window.location.assign(client.getYandexAuthUrl()), [client]);
  const refetchSession = sessionResult.refetch;
  const refetchList = listResult.refetch;
  const refreshSession = useCallback(async () => {
    const answer = await refetchSession();
    if (answer.data?.authenticated === true) {
      await Promise.all([
        queryClient.refetchQueries({ queryKey: QueryKeys.backend.entities }),
        queryClient.refetchQueries({ queryKey: QueryKeys.backend.entityCategories }),
        refetchList(),
      ]);
    }
  }, [queryClient, refetchList, refetchSession]);
  const listFetching = listResult.isFetching;
  const refreshNotes = useCallback(async () => {
    if (session.status !== 'connected' || listFetching) return;
    await refetchList();
  }, [session.status, listFetching, refetchList]);
  const fetchMoreNotes = useCallback(() => void fetchNextPage(), [fetchNextPage]);

  return {
    session,
    notes,
    activeNote,
    editorInstanceKey,
    loadingNoteId,
    deletingNoteId,
    error,
    lastSavedAt,
    serverError,
    loadingNotes,
    loadingMoreNotes: listResult.isFetchingNextPage,
    hasMoreNotes: hasNextPage,
    isDirty,
    canSave: activeNote !== null && rawAuthenticated,
    conflict,
    restorableDrafts,
    entitiesCatalog: catalog.entitiesCatalog,
    allKnownEntities: catalog.allKnownEntities,
    entityCategories: catalog.entityCategories,
    entityNoteIds: catalog.entityNoteIds,
    catalogError: catalog.catalogError,
    connectToYandex,
    refreshSession,
    refreshNotes,
    fetchMoreNotes,
    createNote,
    openNote,
    updateDocument,
    updateTitle,
    addEntityLink: catalog.addEntityLink,
    removeEntityLink: catalog.removeEntityLink,
    createEntityCategory: catalog.createEntityCategory,
    persistEntityInCatalog: catalog.persistEntityInCatalog,
    findCatalogEntity: catalog.findCatalogEntity,
    setMood,
    saveActiveNote,
    deleteNote,
    searchNotes,
    flush,
    flushAndWait,
    flushAsPageLeaves,
    saveConflictAsCopy,
    reloadConflictedNote,
    restoreDraft,
    discardDraft,
  };
}

