import { createDocument, type Block, type NoteDocument } from '../../core';
import type { ActiveNote } from './note-envelope';

/** The title used when a note is saved without one. */
export const UNTITLED_NOTE_TITLE = 'Без названия';

const TITLE_LIMIT = 120;

/** A block's text with whitespace runs collapsed and trimmed. */
function compactText(block: Block): string {
  return block.content
    .map((run) => run.text)
    .join('')
    .replace(/\s+/g, ' ')
    .trim();
}

/** The trimmed title, else the start of the first top-level block with text (120 characters), else empty. */
export function displayTitle(title: string | null | undefined, document: NoteDocument | null | undefined): string {
  const trimmed = (title ?? '').trim();
  if (trimmed !== '') return trimmed;
  for (const block of document?.blocks ?? []) {
    const text = compactText(block);
    if (text !== '') return text.slice(0, TITLE_LIMIT);
  }
  return '';
}

/** `displayTitle`, or "Без названия" when that is empty. */
export function titleForSave(title: string | null | undefined, document: NoteDocument | null | undefined): string {
  return displayTitle(title, document) || UNTITLED_NOTE_TITLE;
}

/** The beginning of the note's text: top-level block texts joined by spaces, cut to `limit`. */
export function previewText(document: NoteDocument | null | undefined, limit = 180): string {
  const taken: string[] = [];
  for (const block of document?.blocks ?? []) {
    const text = compactText(block);
    if (text === '') continue;
    taken.push(text);
    if (taken.join(' ').length >= limit) break;
  }
  return taken.join(' ').slice(0, limit).trim();
}

/** A new note id: `note-` and eight random characters. */
export function newNoteId(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return `note-${uuid.slice(0, 8)}`;
  return `note-${Math.random().toString(36).slice(2).padEnd(8, '0').slice(0, 8)}`;
}

/** A new, never saved note with one empty paragraph. */
export function blankNote(): ActiveNote {
  const id = newNoteId();
  return { id, title: '', document: createDocument(undefined, id), entities: [], isNew: true };
}
