import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { QueryKeys, type Note } from '../../api';
import type { MoodEntry } from '../../lib/records';
import { mergeSavedEntry, removeListEntry, replaceListEntry, setListEntryMood, type NoteListItem, type NotesListData } from './notesListCache';

const ALL_LISTS: QueryKey = QueryKeys.backend.notes.listInfinite();

function isPlainList(key: QueryKey): boolean {
  return key.length === ALL_LISTS.length;
}

function eachList(queryClient: QueryClient, change: (data: NotesListData | undefined, plain: boolean) => NotesListData | undefined): void {
  for (const [key] of queryClient.getQueriesData<NotesListData>({ queryKey: ALL_LISTS })) {
    queryClient.setQueryData<NotesListData>(key, (data) => change(data, isPlainList(key)));
  }
}

/**
 * The one writer of the cached note lists, the plain list and every
 * searched one: a saved note moves to the front of the plain list and is
 * replaced where it stands in a searched list (so no result shows a stale
 * title); a deleted note leaves them all, with its cached detail.
 */
export const notesListCaches = {
  /** A save's answer with the entry made from what was sent. */
  saved(queryClient: QueryClient, note: Note, entry: NoteListItem): void {
    eachList(queryClient, (data, plain) => (plain ? mergeSavedEntry(data, entry) : replaceListEntry(data, entry)));
    queryClient.setQueryData(QueryKeys.backend.notes.detail(note.id), note);
  },
  /** A note that is gone. */
  removed(queryClient: QueryClient, id: string): void {
    eachList(queryClient, (data) => removeListEntry(data, id));
    queryClient.removeQueries({ queryKey: QueryKeys.backend.notes.detail(id), exact: true });
  },
  /** The open note's mood, shown in the lists before it is saved. */
  mood(queryClient: QueryClient, id: string, mood: MoodEntry | null): void {
    eachList(queryClient, (data) => setListEntryMood(data, id, mood));
  },
};
