import { blockText } from '../model/document';
import type { Block } from '../model/types';

const ENDS_SENTENCE = /^[\p{L}\p{N})\]}"»']$/u;

/** The character that ends just before `end`, a surrogate pair taken whole. */
function characterBefore(text: string, end: number): string {
  const low = text.charCodeAt(end - 1);
  if (end >= 2 && low >= 0xdc00 && low <= 0xdfff) {
    const high = text.charCodeAt(end - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(end - 2, end);
  }
  return text.slice(end - 1, end);
}

/**
 * Whether a space typed at `offset` turns the space before it into a full stop:
 * the caret follows a space, and that space follows a letter, a digit or a
 * closing bracket or quote.
 */
export function shouldInsertPeriod(block: Block, offset: number): boolean {
  if (offset < 2) return false;
  const text = blockText(block);
  if (text.length < offset || text[offset - 1] !== ' ') return false;
  return ENDS_SENTENCE.test(characterBefore(text, offset - 1));
}
