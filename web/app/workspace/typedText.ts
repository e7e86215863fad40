import type { NoteDocument } from '../../core';
import { createBlock } from '../../core';

/** The document with text typed at its end: into the last top-level block's last run, or a new paragraph when that block holds no text. */
export function appendTypedText(document: NoteDocument, text: string): NoteDocument {
  if (text === '') return document;
  const blocks = document.blocks;
  const last = blocks.at(-1);
  if (last === undefined || last.content.length === 0) return { ...document, blocks: [...blocks, createBlock('paragraph', [{ text, marks: [] }])] };
  const runs = last.content;
  const tail = runs[runs.length - 1]!;
  const content = [...runs.slice(0, -1), { ...tail, text: tail.text + text }];
  return { ...document, blocks: [...blocks.slice(0, -1), { ...last, content }] };
}

/** Whether a key press types one character (no shortcut held). */
export function typesCharacter(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean {
  return event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
}
