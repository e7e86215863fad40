import { useCallback, useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { useInfiniteQuery, useQuery, useQueryClient } from '@tanstack/react-query';
import {
  backendClient,
  blankNote,
  buildNoteContent,
  connectionFromSessionQuery,
  isUnreachableError,
  newNoteId,
  notesListQuery,
  QueryKeys,
  readNoteDocument,
  sessionQuery,
  workspaceServerError,
  type ActiveNote,
  type BackendClient,
  type ServerErrorInfo,
  type StorageConnection,
} from '../../api';
import { createDocument, type NoteDocument } from '../../core';
import { useEntityCatalog, type EntityCatalog } from '../../features/entities';
import { sortEntities, type Entity, type MoodEntry } from '../../features/records';
import { isOnLocalDay } from '../../lib/entry-dates';
import { chooseAutoOpen } from './autoOpen';
import { localDrafts as pageDrafts, type LocalDraft, type LocalDraftStore } from './localDrafts';
import { entryTimeOf, listItemFromSave, loadedEntries, mostRecentEntry, type NoteListItem, type NotesListData } from './notesListCache';
import { notesListCaches } from './notesListCaches';
import { notesSessionFor, TRASHED_CONFLICT_MESSAGE, type OpenResult, type RestoredNotice } from './notesSession';
import { isOpenDirty, openedNote, settledState, type SaveTrouble } from './openNote';
import { overlayActiveNote, searchNoteHits, type NoteSearchHit } from './shownNotes';

export { AUTOSAVE_DELAY_MS, CONFLICT_MESSAGE, LEAVE_FLUSH_LIMIT_MS, TRASHED_CONFLICT_MESSAGE, type OpenResult } from './notesSession';

/** A save refused because the note changed elsewhere; the local text stays open. */
export interface SaveConflict {
  readonly noteId: string;
  readonly message: string;
  /** The note went to the trash in another window: it can be brought back. */
  readonly inTrash: boolean;
}

/** Options of `useNotesWorkspace`. */
export interface NotesWorkspaceOptions {
  /** The signed-in user: unsaved words are kept in browser storage under this id. */
  readonly userId: string | null;
  readonly client?: BackendClient;
  readonly drafts?: LocalDraftStore;
}

/** What a new note starts from: a title, a template's envelope, an entry date. */
export interface NewNoteStart {
  readonly title?: string;
  readonly content?: string;
  readonly entryDate?: string;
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
  /** Why the open note's words wait, while they do. */
  saveTrouble: SaveTrouble | null;
  /** Whether a save of the open note is on its way. */
  saving: boolean;
  /** Unsaved words of earlier visits (or of failed saves) that can be brought back. */
  restorableDrafts: LocalDraft[];
  /** A draft put back into the open note as it opened, with the stored text "Отменить" returns to. */
  restoredDraft: RestoredNotice | null;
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
  /** Text typed for a note whose editor went away during a switch: added at the end of its words. */
  typeInto(noteId: string, text: string): void;
  /** The open note's id as it is now (for handlers outside a render). */
  currentNoteId(): string | null;
  updateTitle(title: string): void;
  addEntityLink: EntityCatalog['addEntityLink'];
  removeEntityLink: EntityCatalog['removeEntityLink'];
  createEntityCategory: EntityCatalog['createEntityCategory'];
  persistEntityInCatalog: EntityCatalog['persistEntityInCatalog'];
  findCatalogEntity: EntityCatalog['findCatalogEntity'];
  setMood(mood: MoodEntry | null): void;
  /** Dates the open note (an ISO time); it is saved and regrouped like any change. */
  setEntryDate(entryDate: string): void;
  /** The newest note dated today (the open one first), or null when there is none. */
  findTodayNote(): string | null;
  /** Creates a note that starts from a title, a template's content or an entry date. */
  createNoteFrom(start: NewNoteStart): void;
  saveActiveNote(): Promise<void>;
  /** Moves the note to the trash ("deleted"), drops a never-saved one ("discarded"); "failed" and "skipped" leave it. */
  deleteNote(id: string): Promise<'deleted' | 'discarded' | 'failed' | 'skipped'>;
  searchNotes(query: string): NoteSearchHit[];
  /** Saves a new, empty note with this title (the open note stays open) and answers it, for a link to it. */
  createLinkedNote(title: string): Promise<NoteSearchHit>;
  /** Starts a save of the open note when it has unsaved changes (not awaited by callers that switch notes). */
  flush(): void;
  /** Waits for the running save, then saves the open note; gives up after `limitMs`. Unsaved words stay in browser storage until saved. */
  flushAndWait(limitMs?: number): Promise<void>;
  /** For a page that is going away: keeps the open note's unsaved words locally and sends them with `keepalive`. */
  flushAsPageLeaves(): void;
  saveConflictAsCopy(): void;
  reloadConflictedNote(): Promise<void>;
  /** Brings back a kept draft, named by `draftKey` (or by its note id: the newest of that note). */
  restoreDraft(key: string): Promise<void>;
  discardDraft(key: string): void;
  /** "Отменить" after a draft was put back: the stored text returns. */
  undoRestore(): void;
  /** Tries the saves that wait for the server again now. */
  retrySaves(): void;
}

const NO_DRAFTS: LocalDraft[] = [];

/** How often an unanswering server is asked again. */
export const UNREACHABLE_POLL_MS = 3000;

/**
 * The notes workspace for the views: the page's notes session (the open
 * note, its saves and drafts, see `NotesSession`) joined with the server
 * state read through the query cache (the connection, the list, the entity
 * catalog) and the automatic choice of the open note.
 */
export function useNotesWorkspace({ userId, client = backendClient, drafts = pageDrafts }: NotesWorkspaceOptions): NotesWorkspace {
  const queryClient = useQueryClient();
  const notesSession = notesSessionFor(queryClient, client, drafts);
  notesSession.setUser(userId);
  const view = useSyncExternalStore(notesSession.subscribe, notesSession.view, notesSession.view);
  const { state, error, restored, deletingId } = view;
  const open = openedNote(state);
  const activeNote = open?.note ?? null;
  const loadingNoteId = state.phase === 'loading' ? state.noteId : null;
  const settled = settledState(state);
  const conflictMessage = settled.phase === 'conflict' ? settled.message : null;
  const conflictId = settled.phase === 'conflict' ? settled.open.note.id : null;
  const conflict = useMemo(
    () => (conflictMessage === null || conflictId === null ? null : { noteId: conflictId, message: conflictMessage, inTrash: conflictMessage === TRASHED_CONFLICT_MESSAGE }),
    [conflictId, conflictMessage],
  );
  const deletingNoteId = deletingId ?? (settled.phase === 'deleting' ? settled.open.note.id : null);

  // Server state.
  // While the server gives no answer at all, it is asked again every few seconds: the workspace comes back by itself.
  const sessionResult = useQuery({
    ...sessionQuery(client),
    refetchInterval: (query) => (query.state.data === undefined && isUnreachableError(query.state.error) ? UNREACHABLE_POLL_MS : false),
  });
  const rawAuthenticated = sessionResult.data?.authenticated === true;
  const sessionView = useMemo(
    () => ({ data: sessionResult.data, error: sessionResult.error, isLoading: sessionResult.isLoading }),
    [sessionResult.data, sessionResult.error, sessionResult.isLoading],
  );
  const session = useMemo(() => connectionFromSessionQuery(sessionView), [sessionView]);
  useEffect(() => notesSession.setConnected(rawAuthenticated), [notesSession, rawAuthenticated]);
  const listResult = useInfiniteQuery({ ...notesListQuery(null, client), enabled: rawAuthenticated });
  const serverError = workspaceServerError(sessionView, listResult.error);
  const entries = useMemo(() => loadedEntries(listResult.data as NotesListData | undefined), [listResult.data]);
  const entriesRef = useRef(entries);
  entriesRef.current = entries;
  const listSettled = listResult.isFetched && !(listResult.isFetching && !listResult.isFetchingNextPage);
  const loadingNotes = listResult.data === undefined || (listResult.isFetching && !listResult.isFetchingNextPage);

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
  const updateActiveEntities = useCallback((update: (current: readonly Entity[]) => Entity[]) => notesSession.updateEntities(update), [notesSession]);
  const catalog = useEntityCatalog({ enabled: rawAuthenticated, noteEntityLists, activeEntities, updateActiveEntities, client });
  const resetEntityStateRef = useRef(catalog.resetEntityState);
  resetEntityStateRef.current = catalog.resetEntityState;
  useEffect(() => notesSession.onReset(() => resetEntityStateRef.current()), [notesSession]);

  const isDirty = isOpenDirty(open);

  const saveActiveNote = useCallback(() => notesSession.save(), [notesSession]);
  const flush = useCallback(() => notesSession.flush(), [notesSession]);
  const createNote = useCallback(() => notesSession.create(), [notesSession]);
  const openNote = useCallback((id: string) => notesSession.openNote(id), [notesSession]);

  const openMostRecentOrCreate = useCallback(
    (list: readonly NoteListItem[]) => {
      const recent = mostRecentEntry(list);
      if (recent !== undefined) void notesSession.openNote(recent.id, 'delete');
      else notesSession.create(undefined, 'delete');
    },
    [notesSession],
  );

  const deleteNote = useCallback(
    async (id: string) => {
      const active = notesSession.activeNote;
      const isOpen = active !== null && active.id === id;
      if (!isOpen && !entriesRef.current.some((entry) => entry.id === id)) return 'skipped';
      const result = await notesSession.deleteNote(id);
      if (result === 'failed' || !notesSession.deletingOpen(id)) return result;
      const list = result === 'discarded' ? entriesRef.current : loadedEntries(queryClient.getQueryData<NotesListData>(QueryKeys.backend.notes.listInfinite()));
      openMostRecentOrCreate(list.filter((entry) => entry.id !== id));
      return result;
    },
    [notesSession, openMostRecentOrCreate, queryClient],
  );

  const updateDocument = useCallback((document: NoteDocument) => notesSession.updateDocument(document), [notesSession]);
  const updateTitle = useCallback((title: string) => notesSession.updateTitle(title), [notesSession]);
  const typeInto = useCallback((noteId: string, text: string) => notesSession.typeInto(noteId, text), [notesSession]);
  const currentNoteId = useCallback(() => notesSession.activeNote?.id ?? null, [notesSession]);
  const setMood = useCallback((mood: MoodEntry | null) => notesSession.setMood(mood), [notesSession]);
  const setEntryDate = useCallback((entryDate: string) => notesSession.setEntryDate(entryDate), [notesSession]);
  const findTodayNote = useCallback(() => {
    const now = new Date();
    const active = notesSession.activeNote;
    if (active !== null && isOnLocalDay(active.entryDate ?? (active.isNew ? undefined : active.updatedAt), now)) return active.id;
    // The list stands newest entry first: the first one of today is the newest.
    return entriesRef.current.find((entry) => isOnLocalDay(entryTimeOf(entry), now))?.id ?? null;
  }, [notesSession]);
  const createNoteFrom = useCallback(
    (start: NewNoteStart) => {
      const note = blankNote();
      notesSession.create({
        ...note,
        title: start.title ?? '',
        document: start.content === undefined ? note.document : readNoteDocument(start.content, note.id),
        ...(start.entryDate !== undefined ? { entryDate: start.entryDate } : {}),
      });
    },
    [notesSession],
  );

  const notesRef = useRef(notes);
  notesRef.current = notes;
  const searchNotes = useCallback(
    (query: string) => searchNoteHits(query, notesRef.current, notesSession.activeNote, () => new Date().toISOString()),
    [notesSession],
  );

  const createLinkedNote = useCallback(
    async (title: string): Promise<NoteSearchHit> => {
      const id = newNoteId();
      const document = createDocument(undefined, id);
      const note = await client.putNote(id, { title, content: buildNoteContent(document) });
      notesListCaches.saved(queryClient, note, listItemFromSave(note, { title, document, entities: [] }));
      return { id: note.id, title: note.title };
    },
    [client, queryClient],
  );

  // A disconnection drops the storage state (unsaved words are kept locally first).
  const previousStatus = useRef(session.status);
  useEffect(() => {
    if (session.status === 'disconnected' && previousStatus.current !== 'disconnected') notesSession.reset('signed-out-elsewhere');
    previousStatus.current = session.status;
  }, [session.status, notesSession]);

  // The automatic choice of the open note, once the list has settled.
  const hasNextPage = listResult.hasNextPage;
  const fetchNextPage = listResult.fetchNextPage;
  useEffect(() => {
    if (session.status !== 'connected' || !listSettled || loadingNoteId !== null || deletingNoteId !== null) return;
    const action = chooseAutoOpen({ entries, active: activeId === null ? null : { id: activeId, isNew: activeIsNew }, hasNextPage });
    if (action.kind === 'create') notesSession.create();
    else if (action.kind === 'open') void notesSession.openNote(action.id);
  }, [session.status, listSettled, entries, activeId, activeIsNew, hasNextPage, loadingNoteId, deletingNoteId, notesSession]);

  // Leaving the view never loses the open note's changes.
  useEffect(() => () => notesSession.end(), [notesSession]);

  // Local drafts: what can be offered back, and silent clean-up of those the server already holds.
  const subscribeDrafts = useCallback((listener: () => void) => drafts.subscribe(listener), [drafts]);
  const draftsVersion = useSyncExternalStore(subscribeDrafts, () => drafts.version, () => 0);
  const restorableDrafts = useMemo(
    () => (rawAuthenticated && userId !== null && draftsVersion >= 0 ? notesSession.offeredDrafts() : NO_DRAFTS),
    // The offer changes with the drafts, the user and the open note.
    [rawAuthenticated, userId, draftsVersion, notesSession, activeId, restored, deletingNoteId],
  );
  const reconciledFor = useRef<string | null>(null);
  useEffect(() => {
    if (!rawAuthenticated || userId === null || reconciledFor.current === userId) return;
    reconciledFor.current = userId;
    notesSession.reconcileDrafts();
  }, [rawAuthenticated, userId, notesSession]);

  const flushAndWait = useCallback((limitMs?: number) => notesSession.leave('window-close', limitMs), [notesSession]);
  const flushAsPageLeaves = useCallback(() => notesSession.pageLeaves(), [notesSession]);
  const saveConflictAsCopy = useCallback(() => notesSession.saveConflictAsCopy(), [notesSession]);
  const reloadConflictedNote = useCallback(() => notesSession.reloadConflictedNote(), [notesSession]);
  const restoreDraft = useCallback((key: string) => notesSession.restoreDraft(key), [notesSession]);
  const discardDraft = useCallback((key: string) => notesSession.discardDraft(key), [notesSession]);
  const undoRestore = useCallback(() => notesSession.undoRestore(), [notesSession]);
  const retrySaves = useCallback(() => notesSession.queue.retryNow(), [notesSession]);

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
    editorInstanceKey: open?.editorKey ?? null,
    loadingNoteId,
    deletingNoteId,
    error,
    lastSavedAt: open?.lastSavedAt ?? null,
    serverError,
    loadingNotes,
    loadingMoreNotes: listResult.isFetchingNextPage,
    hasMoreNotes: hasNextPage,
    isDirty,
    canSave: activeNote !== null && rawAuthenticated,
    conflict,
    saveTrouble: open?.trouble ?? null,
    saving: settled.phase === 'saving',
    restorableDrafts,
    restoredDraft: restored !== null && restored.origin === open?.origin ? restored : null,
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
    typeInto,
    currentNoteId,
    updateTitle,
    addEntityLink: catalog.addEntityLink,
    removeEntityLink: catalog.removeEntityLink,
    createEntityCategory: catalog.createEntityCategory,
    persistEntityInCatalog: catalog.persistEntityInCatalog,
    findCatalogEntity: catalog.findCatalogEntity,
    setMood,
    setEntryDate,
    findTodayNote,
    createNoteFrom,
    saveActiveNote,
    deleteNote,
    searchNotes,
    createLinkedNote,
    flush,
    flushAndWait,
    flushAsPageLeaves,
    saveConflictAsCopy,
    reloadConflictedNote,
    restoreDraft,
    discardDraft,
    undoRestore,
    retrySaves,
  };
}
