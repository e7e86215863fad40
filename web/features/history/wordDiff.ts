/** One word of a comparison: in both texts, only in the version shown ("added"), or only in the current one ("removed"). */
export interface DiffPiece {
  readonly text: string;
  readonly kind: 'same' | 'added' | 'removed';
}

/** Line breaks count as words of their own, so that a comparison keeps the lines. */
export const LINE_BREAK = '\n';

/** The words of a text and its line breaks, in order. */
export function diffTokens(text: string): string[] {
  const tokens: string[] = [];
  text.split('\n').forEach((line, index) => {
    if (index > 0) tokens.push(LINE_BREAK);
    for (const word of line.split(/\s+/)) if (word !== '') tokens.push(word);
  });
  return tokens;
}

// Above this many cells of the comparison table the middle part is shown as
// replaced as a whole (a note rewritten from top to bottom).
const MAX_TABLE_CELLS = 4_000_000;

/**
 * The words of `shown` marked against `current`: the common beginning and
 * end as they are, the middle by its longest common run of words. Words of
 * `shown` missing from `current` are "added", words of `current` missing
 * from `shown` are "removed" (each removed word stands before the word of
 * `shown` that follows it).
 */
export function diffWords(current: string, shown: string): DiffPiece[] {
  const a = diffTokens(current);
  const b = diffTokens(shown);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start += 1;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA -= 1;
    endB -= 1;
  }
  const pieces: DiffPiece[] = a.slice(0, start).map((text) => ({ text, kind: 'same' }));
  const midA = a.slice(start, endA);
  const midB = b.slice(start, endB);
  if (midA.length * midB.length > MAX_TABLE_CELLS) {
    for (const text of midA) pieces.push({ text, kind: 'removed' });
    for (const text of midB) pieces.push({ text, kind: 'added' });
  } else {
    pieces.push(...middleDiff(midA, midB));
  }
  for (const text of a.slice(endA)) pieces.push({ text, kind: 'same' });
  return pieces;
}

function middleDiff(a: readonly string[], b: readonly string[]): DiffPiece[] {
  const width = b.length + 1;
  // lengths[i * width + j]: the longest common run of a[i..] and b[j..].
  const lengths = new Uint32Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; i -= 1) {
    for (let j = b.length - 1; j >= 0; j -= 1) {
      lengths[i * width + j] = a[i] === b[j] ? lengths[(i + 1) * width + j + 1]! + 1 : Math.max(lengths[(i + 1) * width + j]!, lengths[i * width + j + 1]!);
    }
  }
  const pieces: DiffPiece[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && a[i] === b[j]) {
      pieces.push({ text: a[i]!, kind: 'same' });
      i += 1;
      j += 1;
    } else if (j >= b.length || (i < a.length && lengths[(i + 1) * width + j]! >= lengths[i * width + j + 1]!)) {
      pieces.push({ text: a[i]!, kind: 'removed' });
      i += 1;
    } else {
      pieces.push({ text: b[j]!, kind: 'added' });
      j += 1;
    }
  }
  return pieces;
}
