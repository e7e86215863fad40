import { blockText } from '../model/document';
import type { DocPosition, NoteDocument } from '../model/types';
import { blockDisplayState } from './blockElement';
import { domPointFromPosition, type DomPoint } from './positionMapping';

/** What a copy puts on the clipboard: its plain text and its markup. */
export interface ClipboardContent {
  text: string;
  html: string;
}

/**
 * The clipboard content of the top-level blocks from `start` to `end`
 * (document order), as the page gives it when it copies that selection drawn
 * in full, without laying out or painting a block: the text is the selected
 * text of each shown block, one line each (a folded block, which cannot be
 * selected, gives none), a checklist row after the empty line of its checkbox
 * unless it comes first; the markup is the drawn elements of those blocks,
 * as the page holds them and cut to the selected part, one after the other.
 * Nothing when an end has no block.
 */
export function selectionClipboard(
  doc: NoteDocument,
  blockEls: ReadonlyMap<string, HTMLElement>,
  start: DocPosition,
  end: DocPosition,
): ClipboardContent | undefined {
  const blocks = doc.blocks;
  const from = blocks.findIndex((b) => b.id === start.blockId);
  const to = blocks.findIndex((b) => b.id === end.blockId);
  const startPoint = domPointFromPosition(blockEls, start);
  const endPoint = domPointFromPosition(blockEls, end);
  if (from < 0 || to < from || !startPoint || !endPoint) return undefined;

  let topLevel: Map<string, (typeof blocks)[number]> | undefined;
  const lookup = (id: string) => (topLevel ??= new Map(blocks.map((b) => [b.id, b]))).get(id);
  const lines: string[] = [];
  const markup: string[] = [];
  for (let i = from; i <= to; i++) {
    const block = blocks[i];
    const element = blockEls.get(block.id);
    if (blockDisplayState(block, lookup) !== 'expanded' || element === undefined) continue;
    const text = blockText(block);
    const line = text.slice(i === from ? start.offset : 0, i === to ? end.offset : text.length);
    lines.push(block.type === 'todo-item' && i > from && lines.length > 0 ? `\n${line}` : line);
    markup.push(i === from || i === to ? partOf(element, i === from ? startPoint : null, i === to ? endPoint : null) : element.outerHTML);
  }
  return { text: lines.join('\n'), html: `<meta charset="utf-8">${markup.join('')}` };
}

/** The markup of a block element cut to the part from `start` (its start when null) to `end` (its end when null). */
function partOf(element: HTMLElement, start: DomPoint | null, end: DomPoint | null): string {
  const range = element.ownerDocument.createRange();
  range.selectNodeContents(element);
  if (start) range.setStart(start.node, start.offset);
  if (end) range.setEnd(end.node, end.offset);
  const copy = element.cloneNode(false) as HTMLElement;
  copy.append(range.cloneContents());
  return copy.outerHTML;
}
