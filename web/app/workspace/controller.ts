import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { backendClient, QueryKeys } from '../../api';
import { undoToasts } from '../../ui';
import { entityKey, type Entity, type EntityCategory, type MoodEntry } from '../../features/records';
import type { EntityLinkInput } from '../../features/entities';
import { todayNoteTitle } from '../../lib/entry-dates';
import { useView } from '../root/ViewContext';
import { useAuthController } from '../session';
import { entryTimeOf, type NoteListItem } from './notesListCache';
import { draftNoteOf, type DraftNote } from './shownNotes';
import { useInterfaceFlag } from './useInterfaceFlags';
import { useNoteRouting } from './useNoteRouting';
import { localDayOf, timelineDay, todayRequest } from './timelineDay';
import { useNotesWorkspace, type NewNoteStart, type NotesWorkspace } from './useNotesWorkspace';

/** The sidebar's tabs. */
export type DrawerView = 'notes' | 'entities' | 'trash';

/** At most one list refresh per this time when the sidebar opens on the notes. */
export const DRAWER_REFRESH_INTERVAL_MS = 15_000;

/** What the editor needs to tie entities to the open note. */
export interface EditorEntityBinding {
  existingEntities: Entity[];
  currentNoteEntities: Entity[];
  entityCategories: EntityCategory[];
  entityNoteIds: ReadonlyMap<string, readonly string[]>;
  onAddEntity(input: EntityLinkInput): boolean;
  onRemoveEntity(entityId: string): void;
}

/** What the editor needs for the open note's mood. */
export interface EditorMoodBinding {
  noteId: string;
  mood: MoodEntry | null;
  onSetMood(mood: MoodEntry | null): void;
}

/** The focus-panels preference of the editor. */
export interface EditorFocusPreference {
  enabled: boolean;
  saving: boolean;
  error: string | null;
  setEnabled(value: boolean): void;
}

/** Everything the workspace views read and do. */
export interface NotesWorkspaceController {
  touchLayout: boolean;
  workspace: NotesWorkspace;
  leftDrawerOpen: boolean;
  leftDrawerView: DrawerView;
  anyDrawerOpen: boolean;
  authenticated: boolean;
  isChecking: boolean;
  storageMode: string | undefined;
  activeEntityFilter: Entity | null;
  /** The one day (`YYYY-MM-DD`) the timeline shows alone, asked for from the statistics. */
  dayFilter: string | null;
  clearDayFilter(): void;
  activeEntities: Entity[];
  filteredNotes: NoteListItem[];
  draftNote: DraftNote | null;
  editorEntityBinding: EditorEntityBinding;
  editorMoodBinding: EditorMoodBinding;
  editorFocusPreference: EditorFocusPreference;
  setLeftDrawerView(view: DrawerView): void;
  closeLeftDrawer(): void;
  closeDrawers(): void;
  openLeftDrawer(): void;
  openNotesPanel(): void;
  openEntitiesPanel(): void;
  clearEntityFilter(): void;
  handleFilterByEntity(entity: Entity): void;
  handleToggleEntityFilter(entity: Entity): void;
  isEntityFilterActive(entity: Entity): boolean;
  handleSelectNote(id: string): void;
  handleCreateNote(): void;
  /** "Сегодня" (also Alt+T): the newest note dated today, or a new one dated now and titled with the day. */
  handleOpenToday(): void;
  /** A new note from a template's content. */
  handleCreateFromTemplate(content: string): void;
  handleNavigateFromEditor(id: string): void;
  /** Moves the note to the trash (its unsaved words saved first) and offers "Отменить". */
  handleDeleteNoteFromList(id: string): Promise<void>;
  handleDeleteNoteFromSidebar(id: string): Promise<void>;
  /** Brings a note back from the trash and opens it. */
  handleRestoreFromTrash(id: string): Promise<void>;
  handleRefresh(): Promise<void>;
  handleRetryServerError(): Promise<void>;
  handleConnect(): void;
  /** Keeps the conflicting local text as a new note (a new address entry without `noteId`). */
  handleSaveConflictAsCopy(): void;
  /** Brings back a local draft as the open note (a new address entry without `noteId`). */
  handleRestoreDraft(noteId: string): Promise<void>;
  /** Saves first (at most 5 s), then shows the statistics. */
  handleOpenStatistics(): Promise<void>;
  /** Saves first (at most 5 s), then signs out. */
  handleLogout(): Promise<void>;
}

const NO_ENTITIES: Entity[] = [];

/** The toast after a note went to the trash. */
export const TRASHED_MESSAGE = 'Заметка перемещена в корзину';

/** The notes of one local day (`YYYY-MM-DD`) by entry date; all of them without a day. */
export function notesOfDay(notes: NoteListItem[], day: string | null): NoteListItem[] {
  if (day === null) return notes;
  return notes.filter((note) => localDayOf(entryTimeOf(note)) === day);
}

/** The notes shown under an entity filter: those carrying an entity of the filter's key. */
export function notesWithEntity(notes: NoteListItem[], filter: Entity | null): NoteListItem[] {
  if (filter === null) return notes;
  const key = entityKey(filter);
  return notes.filter((note) => (note.entities ?? []).some((entity) => entityKey(entity) === key));
}

/**
 * Builds the workspace controller: the workspace state, the drawer, the
 * entity filter, the note routing through the address and the deletions.
 */
export function useWorkspaceController(touchLayout: boolean): NotesWorkspaceController {
  const auth = useAuthController();
  const { setView } = useView();
  const workspace = useNotesWorkspace({ userId: auth.user?.id ?? null });
  const [leftDrawerOpen, setLeftDrawerOpen] = useState(false);
  const [leftDrawerView, setLeftDrawerView] = useState<DrawerView>('notes');
  const [activeEntityFilter, setActiveEntityFilter] = useState<Entity | null>(null);
  const focusFlag = useInterfaceFlag('editorFocusBlur');

  const closeLeftDrawer = useCallback(() => setLeftDrawerOpen(false), []);
  const openLeftDrawer = useCallback(() => setLeftDrawerOpen(true), []);
  const openNotesPanel = useCallback(() => {
    setLeftDrawerView('notes');
    setLeftDrawerOpen(true);
  }, []);
  const openEntitiesPanel = useCallback(() => {
    setLeftDrawerView('entities');
    setLeftDrawerOpen(true);
  }, []);

  const routing = useNoteRouting(workspace, closeLeftDrawer);

  const { session, refreshNotes } = workspace;
  const lastRefresh = useRef<number | null>(null);
  useEffect(() => {
    if (!leftDrawerOpen || leftDrawerView !== 'notes' || session.status !== 'connected') return;
    const now = Date.now();
    if (lastRefresh.current !== null && now - lastRefresh.current < DRAWER_REFRESH_INTERVAL_MS) return;
    lastRefresh.current = now;
    void refreshNotes();
  }, [leftDrawerOpen, leftDrawerView, session.status, refreshNotes]);

  useEffect(() => {
    if (!leftDrawerOpen) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setLeftDrawerOpen(false);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [leftDrawerOpen]);

  const filterKey = activeEntityFilter === null ? null : entityKey(activeEntityFilter);
  const clearEntityFilter = useCallback(() => setActiveEntityFilter(null), []);
  const handleFilterByEntity = useCallback((entity: Entity) => {
    setActiveEntityFilter(entity);
    setLeftDrawerView('notes');
    setLeftDrawerOpen(true);
  }, []);
  const handleToggleEntityFilter = useCallback(
    (entity: Entity) => setActiveEntityFilter((current) => (current !== null && entityKey(current) === entityKey(entity) ? null : entity)),
    [],
  );
  const isEntityFilterActive = useCallback((entity: Entity) => filterKey !== null && entityKey(entity) === filterKey, [filterKey]);

  const { deletingNoteId, deleteNote, activeNote, isDirty, saveActiveNote } = workspace;
  const { beforeDelete, handleSelectNote } = routing;
  const queryClient = useQueryClient();
  const handleRestoreFromTrash = useCallback(
    async (id: string) => {
      await backendClient.restoreFromTrash(id);
      await Promise.all([refreshNotes(), queryClient.invalidateQueries({ queryKey: QueryKeys.backend.trash })]);
      handleSelectNote(id);
    },
    [handleSelectNote, queryClient, refreshNotes],
  );
  const handleDeleteNoteFromSidebar = useCallback(
    async (id: string) => {
      if (deletingNoteId !== null) return;
      const wasOpen = activeNote?.id === id;
      // The trash keeps the words as they are now.
      if (wasOpen && isDirty) await saveActiveNote();
      beforeDelete(id);
      const result = await deleteNote(id);
      if (wasOpen) setLeftDrawerOpen(false);
      if (result !== 'deleted') return;
      void queryClient.invalidateQueries({ queryKey: QueryKeys.backend.trash });
      undoToasts.show(TRASHED_MESSAGE, 'Отменить', () => handleRestoreFromTrash(id));
    },
    [activeNote?.id, beforeDelete, deleteNote, deletingNoteId, handleRestoreFromTrash, isDirty, queryClient, saveActiveNote],
  );
  const handleDeleteNoteFromList = handleDeleteNoteFromSidebar;

  const { flushAndWait, refreshSession, connectToYandex, saveConflictAsCopy, restoreDraft, findTodayNote, createNoteFrom, flush } = workspace;
  const { detachAddress } = routing;
  const startNote = useCallback(
    (start: NewNoteStart) => {
      detachAddress();
      flush();
      createNoteFrom(start);
      setLeftDrawerOpen(false);
    },
    [detachAddress, flush, createNoteFrom],
  );
  const handleOpenToday = useCallback(() => {
    const id = findTodayNote();
    if (id !== null) {
      handleSelectNote(id);
      return;
    }
    const now = new Date();
    startNote({ title: todayNoteTitle(now), entryDate: now.toISOString() });
  }, [findTodayNote, handleSelectNote, startNote]);
  const handleCreateFromTemplate = useCallback((content: string) => startNote({ content }), [startNote]);
  // "Написать" of a reminder: taken once the list is there, so that today's note is found rather than made twice.
  const todayWanted = useSyncExternalStore(todayRequest.subscribe, todayRequest.pending);
  const listReady = workspace.session.status === 'connected' && !workspace.loadingNotes;
  useEffect(() => {
    if (!todayWanted || !listReady) return;
    todayRequest.set(false);
    handleOpenToday();
  }, [todayWanted, listReady, handleOpenToday]);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.altKey || event.ctrlKey || event.metaKey || event.code !== 'KeyT') return;
      event.preventDefault();
      handleOpenToday();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [handleOpenToday]);
  const handleSaveConflictAsCopy = useCallback(() => {
    detachAddress();
    saveConflictAsCopy();
  }, [detachAddress, saveConflictAsCopy]);
  const handleRestoreDraft = useCallback(
    async (noteId: string) => {
      detachAddress();
      await restoreDraft(noteId);
    },
    [detachAddress, restoreDraft],
  );
  const handleOpenStatistics = useCallback(async () => {
    await flushAndWait();
    setLeftDrawerOpen(false);
    setView('stats');
  }, [flushAndWait, setView]);
  const { logout } = auth;
  const handleLogout = useCallback(async () => {
    await flushAndWait();
    undoToasts.clear();
    logout();
  }, [flushAndWait, logout]);

  const { notes, allKnownEntities, entityCategories, entityNoteIds, addEntityLink, removeEntityLink, setMood } = workspace;
  const activeEntities = activeNote?.entities ?? NO_ENTITIES;
  const dayFilter = useSyncExternalStore(timelineDay.subscribe, timelineDay.get);
  const clearDayFilter = useCallback(() => timelineDay.set(null), []);
  const filteredNotes = useMemo(() => notesOfDay(notesWithEntity(notes, activeEntityFilter), dayFilter), [notes, activeEntityFilter, dayFilter]);
  // A day asked for from the statistics: the sidebar shows it, loading the list until it reaches past that day.
  useEffect(() => {
    if (dayFilter === null) return;
    setLeftDrawerView('notes');
    setLeftDrawerOpen(true);
  }, [dayFilter]);
  const { hasMoreNotes, loadingMoreNotes, fetchMoreNotes } = workspace;
  const oldestLoaded = notes.length === 0 ? null : localDayOf(entryTimeOf(notes[notes.length - 1]!));
  useEffect(() => {
    if (dayFilter === null || !hasMoreNotes || loadingMoreNotes) return;
    if (oldestLoaded !== null && oldestLoaded < dayFilter) return;
    fetchMoreNotes();
  }, [dayFilter, hasMoreNotes, loadingMoreNotes, oldestLoaded, fetchMoreNotes]);
  const draftTitleSource = activeNote?.isNew ? activeNote : null;
  const draftNote = useMemo(() => draftNoteOf(draftTitleSource), [draftTitleSource]);
  const editorEntityBinding = useMemo<EditorEntityBinding>(
    () => ({
      existingEntities: allKnownEntities,
      currentNoteEntities: activeEntities,
      entityCategories,
      entityNoteIds,
      onAddEntity: (input) => addEntityLink(input) !== null,
      onRemoveEntity: removeEntityLink,
    }),
    [allKnownEntities, activeEntities, entityCategories, entityNoteIds, addEntityLink, removeEntityLink],
  );
  const moodNoteId = activeNote?.id ?? '';
  const mood = activeNote?.mood ?? null;
  const editorMoodBinding = useMemo<EditorMoodBinding>(() => ({ noteId: moodNoteId, mood, onSetMood: setMood }), [moodNoteId, mood, setMood]);
  const editorFocusPreference = useMemo<EditorFocusPreference>(
    () => ({ enabled: focusFlag.value, saving: focusFlag.saving, error: focusFlag.error, setEnabled: focusFlag.setValue }),
    [focusFlag.value, focusFlag.saving, focusFlag.error, focusFlag.setValue],
  );

  return useMemo(
    () => ({
      touchLayout,
      workspace,
      leftDrawerOpen,
      leftDrawerView,
      anyDrawerOpen: leftDrawerOpen,
      authenticated: session.authenticated,
      isChecking: session.status === 'checking',
      storageMode: session.storageMode,
      activeEntityFilter,
      dayFilter,
      clearDayFilter,
      activeEntities,
      filteredNotes,
      draftNote,
      editorEntityBinding,
      editorMoodBinding,
      editorFocusPreference,
      setLeftDrawerView,
      closeLeftDrawer,
      closeDrawers: closeLeftDrawer,
      openLeftDrawer,
      openNotesPanel,
      openEntitiesPanel,
      clearEntityFilter,
      handleFilterByEntity,
      handleToggleEntityFilter,
      isEntityFilterActive,
      handleSelectNote: routing.handleSelectNote,
      handleCreateNote: routing.handleCreateNote,
      handleOpenToday,
      handleCreateFromTemplate,
      handleNavigateFromEditor: routing.handleNavigateFromEditor,
      handleDeleteNoteFromList,
      handleDeleteNoteFromSidebar,
      handleRestoreFromTrash,
      handleRefresh: refreshNotes,
      handleRetryServerError: refreshSession,
      handleConnect: connectToYandex,
      handleSaveConflictAsCopy,
      handleRestoreDraft,
      handleOpenStatistics,
      handleLogout,
    }),
    [
      touchLayout,
      workspace,
      leftDrawerOpen,
      leftDrawerView,
      session,
      activeEntityFilter,
      dayFilter,
      clearDayFilter,
      activeEntities,
      filteredNotes,
      draftNote,
      editorEntityBinding,
      editorMoodBinding,
      editorFocusPreference,
      closeLeftDrawer,
      openLeftDrawer,
      openNotesPanel,
      openEntitiesPanel,
      clearEntityFilter,
      handleFilterByEntity,
      handleToggleEntityFilter,
      isEntityFilterActive,
      routing,
      handleOpenToday,
      handleCreateFromTemplate,
      handleDeleteNoteFromList,
      handleDeleteNoteFromSidebar,
      handleRestoreFromTrash,
      refreshNotes,
      refreshSession,
      connectToYandex,
      handleSaveConflictAsCopy,
      handleRestoreDraft,
      handleOpenStatistics,
      handleLogout,
    ],
  );
}
