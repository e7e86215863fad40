import type { ReactNode } from 'react';

/** [begin, end) of a marked run, in UTF-16 code units of the text. */
export type TextMark = readonly [number, number];

/**
 * The pieces of a text with its marked runs apart: marks are taken in order,
 * clipped to the text; overlapping, empty or backward ones are skipped.
 */
export function markedPieces(text: string, marks: readonly TextMark[]): { text: string; marked: boolean }[] {
  const pieces: { text: string; marked: boolean }[] = [];
  let at = 0;
  for (const [rawBegin, rawEnd] of [...marks].sort((a, b) => a[0] - b[0])) {
    const begin = Math.max(at, Math.min(rawBegin, text.length));
    const end = Math.min(rawEnd, text.length);
    if (end <= begin) continue;
    if (begin > at) pieces.push({ text: text.slice(at, begin), marked: false });
    pieces.push({ text: text.slice(begin, end), marked: true });
    at = end;
  }
  if (at < text.length) pieces.push({ text: text.slice(at), marked: false });
  return pieces;
}

/** A text with its marked runs drawn as `<mark>` (found words of a search). */
export function MarkedText({ text, marks }: { text: string; marks: readonly TextMark[] }): ReactNode {
  return markedPieces(text, marks).map((piece, index) =>
    piece.marked ? (
      <mark key={index} className="kov-found-word">
        {piece.text}
      </mark>
    ) : (
      piece.text
    ),
  );
}
