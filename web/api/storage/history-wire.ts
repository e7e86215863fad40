import type { Note, NoteSummary } from './wire';

/** Why a revision was kept: a save, the state a restore replaced, a text set aside in a conflict, an import. */
export type RevisionKind = 'save' | 'restore' | 'conflict' | 'import';

/** One kept state of a note, as the history lists it. */
export interface NoteRevision {
  id: string;
  version: number;
  title: string;
  savedAt: string;
  kind: RevisionKind;
  words: number;
}

/** A revision with the stored content it kept. */
export interface NoteRevisionWithContent extends NoteRevision {
  content: string;
}

/** One page of a note's history, newest first. */
export interface RevisionsPage {
  revisions: NoteRevision[];
  hasMore: boolean;
  nextCursor: string | null;
}

/** The note a restore saved, and the revision that keeps the state it replaced (for undo). */
export interface RestoredNote extends Note {
  replacedRevisionId: string;
}

/** A note in the trash, as the trash lists it. */
export interface TrashedNote extends NoteSummary {
  deletedAt: string;
}

/** One page of the trash, newest deletion first. */
export interface TrashPage {
  notes: TrashedNote[];
  hasMore: boolean;
  nextCursor: string | null;
}

/** Parameters of one page request of the history or the trash. */
export interface PageParams {
  limit?: number;
  cursor?: string | null;
  signal?: AbortSignal;
}
