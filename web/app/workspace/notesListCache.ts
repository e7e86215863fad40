import type { InfiniteData } from '@tanstack/react-query';
import { previewText, type Note, type NoteSummary, type NotesPage } from '../../api';
import { sortEntities, type Entity, type MoodEntry } from '../../lib/records';
import type { NoteContent } from './noteSnapshot';

/** One entry of the workspace's note list: a storage summary with its entities sorted. */
export type NoteListItem = NoteSummary & { entities?: Entity[] };

/** The cached pages of the note list. */
export type NotesListData = InfiniteData<NotesPage, string | null>;

// Page entries are never changed in place, so each is read once and keeps its identity (cards skip redraws).
const readEntries = new WeakMap<NoteSummary, NoteListItem>();

/** A list entry as read from a page: its entities sorted. */
export function listItemFromSummary(summary: NoteSummary): NoteListItem {
  let item = readEntries.get(summary);
  if (item === undefined) {
    item = { ...summary, entities: sortEntities(summary.entities ?? []) };
    readEntries.set(summary, item);
  }
  return item;
}

/** The loaded entries of every page, in page order. */
export function loadedEntries(data: NotesListData | undefined): NoteListItem[] {
  return (data?.pages ?? []).flatMap((page) => page.notes.map(listItemFromSummary));
}

/** The list entry made from a save's answer and the content that was sent. */
export function listItemFromSave(saved: Note, content: NoteContent): NoteListItem {
  const entry: NoteListItem = {
    id: saved.id,
    title: saved.title,
    updatedAt: saved.updatedAt,
    ...(saved.entryDate !== undefined ? { entryDate: saved.entryDate } : {}),
    version: saved.version,
    entities: sortEntities(content.entities),
    mood: content.mood ?? null,
  };
  const preview = previewText(content.document);
  if (preview !== '') entry.preview = preview;
  return entry;
}

/** Newest first by the ISO time text; the sort is stable, so on equal times the earlier entry stays first. */
function byUpdatedAtDescending(a: NoteSummary, b: NoteSummary): number {
  if (a.updatedAt === b.updatedAt) return 0;
  return a.updatedAt < b.updatedAt ? 1 : -1;
}

/** The time a list entry stands by: its entry date, or its last save when it has none. */
export function entryTimeOf(entry: Pick<NoteSummary, 'entryDate' | 'updatedAt'>): string {
  return entry.entryDate ?? entry.updatedAt;
}

/** Newest entry date first, as the list is ordered; stable on equal dates. */
function byEntryDateDescending(a: NoteSummary, b: NoteSummary): number {
  const left = entryTimeOf(a);
  const right = entryTimeOf(b);
  if (left === right) return 0;
  return left < right ? 1 : -1;
}

/**
 * The list with a saved entry merged in: put in front of the others (its old
 * place dropped) and sorted by entry date, newest first; when the server has more, the
 * loaded count stays the same (the oldest drops out); the pages keep their
 * sizes and, for a complete list, the last page takes what remains.
 */
export function mergeSavedEntry(data: NotesListData | undefined, entry: NoteListItem): NotesListData | undefined {
  if (data === undefined || data.pages.length === 0) return data;
  const all = data.pages.flatMap((page) => page.notes);
  const hasMore = data.pages[data.pages.length - 1]!.hasMore;
  const merged = [entry, ...all.filter((note) => note.id !== entry.id)].sort(byEntryDateDescending);
  const kept = hasMore ? merged.slice(0, all.length) : merged;
  let offset = 0;
  const pages = data.pages.map((page, index) => {
    const last = index === data.pages.length - 1;
    const size = last && !hasMore ? kept.length - offset : page.notes.length;
    const notes = kept.slice(offset, offset + size);
    offset += size;
    return { ...page, notes };
  });
  return { ...data, pages };
}

/** The list without the entry of a note. */
export function removeListEntry(data: NotesListData | undefined, id: string): NotesListData | undefined {
  if (data === undefined) return data;
  return { ...data, pages: data.pages.map((page) => ({ ...page, notes: page.notes.filter((note) => note.id !== id) })) };
}

/** The list with one entry's mood replaced. */
export function setListEntryMood(data: NotesListData | undefined, id: string, mood: MoodEntry | null): NotesListData | undefined {
  if (data === undefined) return data;
  return {
    ...data,
    pages: data.pages.map((page) => ({ ...page, notes: page.notes.map((note) => (note.id === id ? { ...note, mood } : note)) })),
  };
}

/** The most recently saved entry, or undefined for an empty list. */
export function mostRecentEntry(entries: readonly NoteSummary[]): NoteSummary | undefined {
  return [...entries].sort(byUpdatedAtDescending)[0];
}

/** The list with an entry replaced where it stands (a searched list keeps its order and members). */
export function replaceListEntry(data: NotesListData | undefined, entry: NoteListItem): NotesListData | undefined {
  if (data === undefined || !data.pages.some((page) => page.notes.some((note) => note.id === entry.id))) return data;
  return {
    ...data,
    pages: data.pages.map((page) => ({ ...page, notes: page.notes.map((note) => (note.id === entry.id ? { ...note, ...entry } : note)) })),
  };
}
