import { useCallback, useMemo, useState } from 'react';
import { useInfiniteQuery } from '@tanstack/react-query';
import { notesListQuery } from '../../api';
import { notesWithEntity, type NotesWorkspaceController } from '../workspace/controller';
import { useNotesWorkspaceSelector } from '../workspace/controllerStore';
import { loadedEntries, type NotesListData } from '../workspace/notesListCache';
import { NotesList } from './NotesList';
import { OnThisDayCard } from './OnThisDayCard';
import { entryDayLabel } from '../../lib/entry-dates';
import { useLocalDay } from './useLocalDay';
import { useSettledText } from './useSettledText';

function panelState(controller: NotesWorkspaceController) {
  const { workspace } = controller;
  return {
    authenticated: controller.authenticated,
    notes: controller.filteredNotes,
    draftNote: controller.draftNote,
    loadingNotes: workspace.loadingNotes,
    hasMoreNotes: workspace.hasMoreNotes,
    loadingMoreNotes: workspace.loadingMoreNotes,
    fetchMoreNotes: workspace.fetchMoreNotes,
    activeNoteId: workspace.activeNote?.id ?? null,
    loadingNoteId: workspace.loadingNoteId,
    deletingNoteId: workspace.deletingNoteId,
    activeEntityFilter: controller.activeEntityFilter,
    dayFilter: controller.dayFilter,
    clearDayFilter: controller.clearDayFilter,
    isEntityFilterActive: controller.isEntityFilterActive,
    onToggleEntityFilter: controller.handleToggleEntityFilter,
    onClearEntityFilter: controller.clearEntityFilter,
    onSelectNote: controller.handleSelectNote,
    onDeleteNote: controller.handleDeleteNoteFromList,
    touchLayout: controller.touchLayout,
  };
}

type PanelState = ReturnType<typeof panelState>;

/**
 * The sidebar's notes tab: "В этот день" above the controller's list, or,
 * while a search is typed, the server's results for the settled text (each text its own cached
 * pages). While the sidebar is closed it keeps what it showed, so typing in
 * the editor never redraws it.
 */
export function NotesPanel() {
  const state = useNotesWorkspaceSelector((controller, previous: PanelState | undefined) => {
    const visible = controller.leftDrawerOpen && controller.leftDrawerView === 'notes';
    return !visible && previous !== undefined ? previous : panelState(controller);
  });
  const [search, setSearch] = useState('');
  const query = search.trim();
  const settled = useSettledText(search);
  const searching = query !== '';
  const pending = searching && query !== settled;
  const searchResult = useInfiniteQuery({ ...notesListQuery(settled), enabled: searching && settled !== '' && state.authenticated });
  const results = useMemo(
    () => notesWithEntity(loadedEntries(searchResult.data as NotesListData | undefined), state.activeEntityFilter),
    [searchResult.data, state.activeEntityFilter],
  );

  const notes = !searching ? state.notes : pending ? [] : results;
  const loading = !searching
    ? state.loadingNotes
    : pending || searchResult.data === undefined || (searchResult.isFetching && !searchResult.isFetchingNextPage);
  const hasMoreNotes = searching && !pending ? searchResult.hasNextPage : state.hasMoreNotes;
  const loadingMoreNotes = searching ? searchResult.isFetchingNextPage : state.loadingMoreNotes;
  const fetchNextSearchPage = searchResult.fetchNextPage;
  const loadMoreSearch = useMemo(() => () => void fetchNextSearchPage(), [fetchNextSearchPage]);
  const onLoadMoreNotes = searching && !pending ? loadMoreSearch : state.fetchMoreNotes;
  const deleteNote = state.onDeleteNote;
  const onDeleteNote = useCallback((id: string) => void deleteNote(id), [deleteNote]);
  const today = useLocalDay();

  return (
    <>
      {state.dayFilter !== null && !searching ? (
        <div className="kov-day-filter" role="status">
          <span className="min-w-0 flex-1 truncate">Заметки за {entryDayLabel(state.dayFilter)}</span>
          <button type="button" className="kov-entry-date-cancel" onClick={state.clearDayFilter}>
            Показать все
          </button>
        </div>
      ) : null}
      {searching || state.dayFilter !== null ? null : <OnThisDayCard today={today} enabled={state.authenticated} onSelectNote={state.onSelectNote} />}
      <NotesList
      authenticated={state.authenticated}
      notes={notes}
      draftNote={state.draftNote}
      search={search}
      loading={loading}
      hasMoreNotes={hasMoreNotes}
      loadingMoreNotes={loadingMoreNotes}
      onLoadMoreNotes={onLoadMoreNotes}
      activeNoteId={state.activeNoteId}
      loadingNoteId={state.loadingNoteId}
      deletingNoteId={state.deletingNoteId}
      activeEntityFilter={state.activeEntityFilter}
      isEntityFilterActive={state.isEntityFilterActive}
      onToggleEntityFilter={state.onToggleEntityFilter}
      onClearEntityFilter={state.onClearEntityFilter}
      onSelectNote={state.onSelectNote}
      onDeleteNote={onDeleteNote}
      onSearchChange={setSearch}
      touchLayout={state.touchLayout}
      />
    </>
  );
}

