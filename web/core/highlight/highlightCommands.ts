import type { CommandHandler } from '../editor/types';
import { flattenBlocks } from '../model/document';
import { generateId } from '../model/id';
import type { Annotation, DocPosition, DocRange, NoteDocument } from '../model/types';
import { AddAnnotationStep, RemoveAnnotationStep } from '../steps';

function isRange(value: unknown): value is DocRange {
  const range = value as DocRange | null | undefined;
  return !!range && typeof range === 'object' && !!range.anchor && !!range.head;
}

function samePosition(a: DocPosition, b: DocPosition): boolean {
  return a.blockId === b.blockId && a.offset === b.offset;
}

/** "gesture:highlightDraw": one highlight over the stroke's range, as drawn (anchor at its start). */
export const highlightDraw: CommandHandler = (command, { createTransaction }) => {
  const { range, attributes } = command.params;
  if (!isRange(range) || samePosition(range.anchor, range.head)) return null;
  const color = (attributes as { color?: unknown } | undefined)?.color;
  return createTransaction()
    .addStep(
      new AddAnnotationStep({
        id: generateId(),
        type: 'highlight',
        attrs: { color: typeof color === 'string' && color !== '' ? color : 'yellow' },
        range: { anchor: { ...range.anchor }, head: { ...range.head } },
      }),
    )
    .build();
};

/** Document order of positions: by the blocks' places in document order, then by offset. */
function positionOrder(doc: NoteDocument) {
  const places = new Map<string, number>();
  flattenBlocks(doc).forEach((block, i) => places.set(block.id, i));
  const place = (p: DocPosition) => places.get(p.blockId) ?? -1;
  return (a: DocPosition, b: DocPosition) => place(a) - place(b) || a.offset - b.offset;
}

/** Every highlight: each block's own in document order, then those that span blocks. */
function allHighlights(doc: NoteDocument): Annotation[] {
  const own = flattenBlocks(doc).flatMap((block) => block.annotations);
  return [...own, ...doc.crossBlockAnnotations].filter((a) => a.type === 'highlight');
}

/**
 * "gesture:highlightErase": removes the highlighted parts inside the range.
 * A highlight that reaches past either end keeps that part as a new highlight
 * of the same colour; nothing highlighted in the range, nothing changes.
 */
export const highlightErase: CommandHandler = (command, { doc, createTransaction }) => {
  const { range } = command.params;
  if (!isRange(range)) return null;
  const compare = positionOrder(doc);
  const [from, to] = compare(range.anchor, range.head) <= 0 ? [range.anchor, range.head] : [range.head, range.anchor];
  if (compare(from, to) === 0) return null;

  const removed: string[] = [];
  const pieces: Annotation[] = [];
  const piece = (of: Annotation, anchor: DocPosition, head: DocPosition): Annotation => ({
    id: generateId(),
    type: of.type,
    attrs: { ...of.attrs },
    range: { anchor: { ...anchor }, head: { ...head } },
  });
  for (const highlight of allHighlights(doc)) {
    const { anchor, head } = highlight.range;
    const [start, end] = compare(anchor, head) <= 0 ? [anchor, head] : [head, anchor];
    if (!(compare(start, to) < 0 && compare(from, end) < 0)) continue;
    removed.push(highlight.id);
    if (compare(start, from) < 0) pieces.push(piece(highlight, start, from));
    if (compare(to, end) < 0) pieces.push(piece(highlight, to, end));
  }
  if (removed.length === 0) return null;

  const builder = createTransaction();
  for (const id of removed) builder.addStep(new RemoveAnnotationStep(id));
  for (const annotation of pieces) builder.addStep(new AddAnnotationStep(annotation));
  return builder.build();
};

/** The highlight tool's commands, by name. */
export const highlightCommands: Readonly<Record<string, CommandHandler>> = {
  'gesture:highlightDraw': highlightDraw,
  'gesture:highlightErase': highlightErase,
};
