import type { NoteDocument } from '../../core';
import { countWords } from './noteStats';

/** Re-query distances when the new text only extends the old one. */
export const REQUERY_APPEND_CHARACTERS = 160;
export const REQUERY_APPEND_WORDS = 24;
/** Re-query distances for an edit inside the text (half of the above). */
export const REQUERY_EDIT_CHARACTERS = 80;
export const REQUERY_EDIT_WORDS = 12;

/**
 * The text similar notes are asked for: the top-level blocks' texts joined
 * by line feeds (children left out), with CR LF made LF, runs of spaces,
 * tabs, form and vertical feeds made one space, three or more line feeds
 * made two, trimmed.
 */
export function suggestionText(document: NoteDocument | null): string {
  if (!document) return '';
  return document.blocks
    .map((block) => block.content.map((run) => run.text).join(''))
    .join('\n')
    .trim()
    .replace(/\r\n/g, '\n')
    .replace(/[ \t\f\v]+/g, ' ')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

/**
 * Whether the text has changed enough since the last query to ask again:
 * always without a previous text, never for the same text; 160 characters or
 * 24 words when the new text extends the old one, 80 or 12 for any other edit.
 */
export function shouldRequerySimilar(previous: string | null | undefined, next: string): boolean {
  if (!previous) return true;
  if (previous === next) return false;
  const lengthChange = Math.abs(next.length - previous.length);
  const wordChange = Math.abs(countWords(next) - countWords(previous));
  if (next.startsWith(previous)) return lengthChange >= REQUERY_APPEND_CHARACTERS || wordChange >= REQUERY_APPEND_WORDS;
  return lengthChange >= REQUERY_EDIT_CHARACTERS || wordChange >= REQUERY_EDIT_WORDS;
}

/** The identity of one suggestion: the open note's id (empty for none), "::" and the suggested note's id. */
export function suggestionKey(activeNoteId: string | null | undefined, suggestedNoteId: string): string {
  return `${activeNoteId ?? ''}::${suggestedNoteId}`;
}
