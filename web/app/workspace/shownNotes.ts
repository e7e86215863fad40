import { displayTitle, previewText, titleForSave, UNTITLED_NOTE_TITLE, type ActiveNote } from '../../api';
import { sortEntities, type Entity } from '../../lib/records';
import type { NoteListItem } from './notesListCache';

/** The open new note as the list shows it on top. */
export interface DraftNote {
  readonly id: string;
  readonly title: string;
  readonly entities: readonly Entity[];
}

/** One answer of the note-link search. */
export interface NoteSearchHit {
  readonly id: string;
  readonly title: string;
}

/**
 * The entries shown: the open stored note's entry takes the note's live
 * title (when not blank), preview, sorted entities and mood (the entry's when
 * the note has none). Other entries keep their identity.
 */
export function overlayActiveNote(entries: readonly NoteListItem[], active: ActiveNote | null): NoteListItem[] {
  if (active === null || active.isNew) return entries as NoteListItem[];
  return entries.map((entry) => {
    if (entry.id !== active.id) return entry;
    const title = active.title.trim();
    const preview = previewText(active.document);
    const shown: NoteListItem = {
      ...entry,
      title: title !== '' ? title : entry.title,
      entities: sortEntities(active.entities),
      mood: active.mood ?? entry.mood,
    };
    if (preview !== '') shown.preview = preview;
    else delete shown.preview;
    return shown;
  });
}

/** The open new note as a draft card, or null. */
export function draftNoteOf(active: ActiveNote | null): DraftNote | null {
  if (active === null || !active.isNew) return null;
  return { id: active.id, title: displayTitle(active.title, active.document) || UNTITLED_NOTE_TITLE, entities: active.entities };
}

const SEARCH_LIMIT = 8;

/**
 * Up to 8 notes for the editor's note-link search: the shown entries (with
 * the open new note's entry added or replaced) whose trimmed title contains
 * the query case-insensitively; each named by title, else preview, else
 * "Без названия".
 */
export function searchNoteHits(query: string, notes: readonly NoteListItem[], active: ActiveNote | null, now: () => string): NoteSearchHit[] {
  const needle = query.trim().toLowerCase();
  let candidates: NoteListItem[] = [...notes];
  if (active !== null && active.isNew) {
    const entry: NoteListItem = {
      id: active.id,
      title: titleForSave(active.title, active.document),
      updatedAt: active.updatedAt ?? now(),
      version: active.version ?? 0,
      entities: sortEntities(active.entities),
    };
    const index = candidates.findIndex((note) => note.id === active.id);
    if (index >= 0) candidates[index] = entry;
    else candidates = [entry, ...candidates];
  }
  const matching = needle === '' ? candidates : candidates.filter((note) => (note.title ?? '').trim().toLowerCase().includes(needle));
  return matching.slice(0, SEARCH_LIMIT).map((note) => ({ id: note.id, title: note.title || note.preview || UNTITLED_NOTE_TITLE }));
}
