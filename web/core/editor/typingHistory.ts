import { blockText, findBlock } from '../model/document';
import type { NoteDocument } from '../model/types';
import type { Transaction } from '../steps/transaction';

/** The longest pause between two typed characters of one undo step. */
export const typingPauseMs = 1000;

function samePlace(a: Transaction['selectionBefore'] | null, b: Transaction['selectionBefore']): boolean {
  return !!a && a.isCollapsed && b.isCollapsed && a.anchor.blockId === b.anchor.blockId && a.anchor.offset === b.anchor.offset;
}

const wordCharacter = /[\p{L}\p{N}_]/u;

/**
 * Whether typed text `next` joins the undo entry `last`, typed just before it:
 * both are typing, in one block, `next` starts where `last` left the caret, no
 * more than a second apart, and `next` does not start a new word (a letter or
 * digit after white space or punctuation). `doc` is the document before `next`.
 */
export function joinsTyping(last: Transaction, next: Transaction, doc: NoteDocument): boolean {
  if (last.metadata.custom.typing !== true || next.metadata.custom.typing !== true) return false;
  if (next.metadata.timestamp - last.metadata.timestamp > typingPauseMs) return false;
  if (!samePlace(last.selectionAfter, next.selectionBefore)) return false;
  const { blockId, offset } = next.selectionBefore.anchor;
  const block = findBlock(doc, blockId);
  if (!block || offset === 0) return false;
  const step = next.steps[0] as { params?: { text?: unknown } } | undefined;
  const typed = typeof step?.params?.text === 'string' ? step.params.text : '';
  const before = blockText(block).charAt(offset - 1);
  return !(wordCharacter.test(typed.charAt(0)) && !wordCharacter.test(before));
}
