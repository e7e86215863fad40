import type { Entity, EntityCategory, MoodActivity, MoodActivityKind, MoodEntry } from '../../lib/records';

/** One stored note as the storage service sends it. */
export interface Note {
  id: string;
  title: string;
  content: string;
  entities?: Entity[];
  mood?: MoodEntry | null;
  version: number;
  updatedAt: string;
  /** The day and time the note is about: its first save unless set. */
  entryDate?: string;
}

/** One entry of a note list page. */
export interface NoteSummary {
  id: string;
  title: string;
  updatedAt: string;
  entryDate?: string;
  version: number;
  entities?: Entity[];
  mood?: MoodEntry | null;
  preview?: string;
  /** In search results: the found words of `preview`, [begin, end) in UTF-16 code units. */
  previewMarks?: [number, number][];
}

/** One page of the note list. */
export interface NotesPage {
  notes: NoteSummary[];
  hasMore: boolean;
  nextCursor: string | null;
}

/** The body of a save; `version` is absent for a note never saved. */
export interface NoteInput {
  title: string;
  content: string;
  version?: number;
  /** A new entry date; absent keeps the stored one. */
  entryDate?: string;
}

/** Whether the storage service can reach this user's notes; further members are carried along. */
export interface StorageSession {
  authenticated: boolean;
  storageMode?: string;
  [member: string]: unknown;
}

/** Parameters of one note list request. */
export interface ListNotesParams {
  limit?: number;
  /** Newest entry date first (`entry`) or newest save first (the default). */
  order?: 'entry' | 'updated';
  cursor?: string | null;
  search?: string | null;
  signal?: AbortSignal;
}

export type { Entity, EntityCategory, MoodActivity, MoodActivityKind };

/** The notes of one earlier year that share today's month and day. */
export interface OnThisDayYear {
  year: number;
  notes: NoteSummary[];
}

/** A note template: built-in ones cannot be changed. */
export interface NoteTemplate {
  id: string;
  name: string;
  /** The note envelope a new note starts from. */
  content: string;
  builtIn: boolean;
}

/** Every template the user has, and the version of the user's own list. */
export interface TemplateList {
  templates: NoteTemplate[];
  version: number;
}
