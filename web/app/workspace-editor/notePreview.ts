import { displayTitle, noteFromWire, previewText, UNTITLED_NOTE_TITLE, type ActiveNote, type Note, type NoteSummary } from '../../api';
import type { NotePreview } from '../../editor-ui/content';

/** Where a note's preview may come from: the open note, the loaded list, or the storage service. */
export interface NotePreviewSources {
  readonly activeNote: ActiveNote | null;
  readonly notes: readonly NoteSummary[];
  readonly fetchNote: (id: string) => Promise<Note>;
}

/** The preview of a note as it stands: its display title (or "Без названия") and up to 180 characters of its text. */
function previewOfNote(note: ActiveNote): NotePreview {
  const preview = previewText(note.document);
  return { id: note.id, title: displayTitle(note.title, note.document) || UNTITLED_NOTE_TITLE, preview: preview === '' ? null : preview };
}

function present(text: string | null | undefined): string | null {
  return typeof text === 'string' && text.trim() !== '' ? text : null;
}

/**
 * The preview of a linked note: the open note as it is being written, else a
 * note of the loaded list, else the note fetched from the storage service.
 * A blank id, or a note that cannot be fetched, gives null.
 */
export async function resolveNotePreview(noteId: string, sources: NotePreviewSources): Promise<NotePreview | null> {
  const id = noteId.trim();
  if (id === '') return null;
  if (sources.activeNote?.id === id) return previewOfNote(sources.activeNote);
  const listed = sources.notes.find((note) => note.id === id);
  if (listed) {
    const preview = present(listed.preview);
    return { id, title: present(listed.title) ?? preview ?? UNTITLED_NOTE_TITLE, preview };
  }
  try {
    return previewOfNote(noteFromWire(await sources.fetchNote(id)));
  } catch {
    return null;
  }
}
