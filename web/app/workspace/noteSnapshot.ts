import { displayTitle, titleForSave, type ActiveNote } from '../../api';
import type { NoteDocument } from '../../core';
import { normaliseMood, sortEntities, type Entity, type MoodEntry } from '../../lib/records';

/** The parts of a note that a save writes. */
export interface NoteContent {
  readonly title: string;
  readonly document: NoteDocument;
  readonly entities: readonly Entity[];
  readonly mood?: MoodEntry | null;
}

// Documents are never changed in place, so each one is written out once.
const documentTexts = new WeakMap<NoteDocument, string>();

function documentText(document: NoteDocument): string {
  let text = documentTexts.get(document);
  if (text === undefined) {
    text = JSON.stringify(document, null, 2);
    documentTexts.set(document, text);
  }
  return text;
}

/**
 * The snapshot form of a note: title trimmed, the document's JSON text, the
 * entities de-duplicated and sorted (so their order never counts as a change)
 * and the normalised mood. Two notes with equal snapshots save the same thing.
 */
export function noteSnapshot(note: NoteContent): string {
  return JSON.stringify({
    title: note.title.trim(),
    document: documentText(note.document),
    entities: sortEntities(note.entities),
    mood: normaliseMood(note.mood ?? null),
  });
}

/**
 * The snapshot of a note as the storage keeps it: the title as it would be
 * saved. Tells whether stored content and a local copy say the same thing.
 */
export function storedSnapshot(note: NoteContent): string {
  return noteSnapshot({ ...note, title: titleForSave(note.title, note.document) });
}

/** Whether a new note has anything worth saving: a shown title or text, an entity, or a mood. */
export function hasNoteContent(note: Pick<ActiveNote, 'title' | 'document' | 'entities' | 'mood'>): boolean {
  return displayTitle(note.title, note.document) !== '' || note.entities.length > 0 || normaliseMood(note.mood ?? null) !== null;
}
