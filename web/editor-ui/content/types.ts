import type { NoteResolver, NoteSearchResult } from '../../core';

export type { NoteResolver, NoteSearchResult };

/** A short look at a linked note. */
export interface NotePreview {
  readonly id: string;
  readonly title: string;
  readonly preview: string | null;
}

/** Gives the preview of a note by id: a value, a promise of one, or null. */
export type NotePreviewResolver = (noteId: string) => NotePreview | null | Promise<NotePreview | null>;
