import { blockLength, findBlock, findBlockPath, flattenBlocks } from '../model/document';
import { copyMark } from '../model/runs';
import type { DocPosition, DocRange, EditorSelection, Mark, NoteDocument } from '../model/types';
import { DeleteBlockStep, DeleteTextStep, MergeBlocksStep } from '../steps';
import type { TransactionBuilder } from '../steps/transaction';

/** The range's two ends in document order; as given when either block is missing. */
export function orderedEnds(range: DocRange, doc: NoteDocument): [DocPosition, DocPosition] {
  const { anchor, head } = range;
  if (anchor.blockId === head.blockId) {
    if (!findBlock(doc, anchor.blockId)) return [anchor, head];
    return head.offset < anchor.offset ? [head, anchor] : [anchor, head];
  }
  const blocks = flattenBlocks(doc);
  const a = blocks.findIndex((b) => b.id === anchor.blockId);
  const h = blocks.findIndex((b) => b.id === head.blockId);
  if (a < 0 || h < 0) return [anchor, head];
  return h < a ? [head, anchor] : [anchor, head];
}

/** The ids of the blocks from the anchor's block to the head's block in document order, both included. */
export function blocksInSelection(selection: EditorSelection, doc: NoteDocument): string[] {
  const blocks = flattenBlocks(doc);
  const a = blocks.findIndex((b) => b.id === selection.anchor.blockId);
  const h = blocks.findIndex((b) => b.id === selection.head.blockId);
  if (a < 0 || h < 0) return [];
  return blocks.slice(Math.min(a, h), Math.max(a, h) + 1).map((b) => b.id);
}

/** A copy of the marks of the run holding the anchor; at a run boundary the earlier run wins. */
export function marksAtSelection(selection: EditorSelection, doc: NoteDocument): Mark[] {
  const block = findBlock(doc, selection.anchor.blockId);
  if (!block) return [];
  const offset = selection.anchor.offset;
  let start = 0;
  for (const run of block.content) {
    const end = start + run.text.length;
    if (start <= offset && offset <= end) return run.marks.map(copyMark);
    start = end;
  }
  return [];
}

/** Marks that text typed at their edge does not take on: code, links and note links. */
export const edgeExclusiveMarks: ReadonlySet<string> = new Set(['code', 'link', 'noteLink']);

function sameMark(a: Mark, b: Mark): boolean {
  return a.type === b.type && JSON.stringify(a.attrs) === JSON.stringify(b.attrs);
}

/**
 * The marks that text typed at a caret takes: those of `marksAtSelection`,
 * except that a code, link or note-link mark ends at its run's edges: typed at
 * the start or the end of such a run, the text carries it only when the runs on
 * both sides carry it.
 */
export function typingMarks(selection: EditorSelection, doc: NoteDocument): Mark[] {
  const marks = marksAtSelection(selection, doc);
  if (!marks.some((m) => edgeExclusiveMarks.has(m.type))) return marks;
  const block = findBlock(doc, selection.anchor.blockId);
  if (!block) return marks;
  const offset = selection.anchor.offset;
  let start = 0;
  let before: Mark[] | undefined;
  let after: Mark[] | undefined;
  for (const run of block.content) {
    const end = start + run.text.length;
    if (start < offset && offset < end) return marks;
    if (end === offset) before = run.marks;
    if (start === offset && run.text !== '') after = run.marks;
    start = end;
  }
  return marks.filter(
    (mark) => !edgeExclusiveMarks.has(mark.type) || (!!before?.some((m) => sameMark(m, mark)) && !!after?.some((m) => sameMark(m, mark))),
  );
}

/** The ids of the blocks that hold the block (its parent, the parent's parent ...). */
function holdersOf(doc: NoteDocument, blockId: string): Set<string> {
  const holders = new Set<string>();
  const path = findBlockPath(doc, blockId) ?? [];
  let list = doc.blocks;
  for (const index of path.slice(0, -1)) {
    holders.add(list[index].id);
    list = list[index].children;
  }
  return holders;
}

/**
 * Adds the steps that remove the range; returns where the caret goes (the
 * range's start). The blocks between the ends go, later ones first, as one run
 * of removals; a block between that holds the end block loses its text but
 * stays, so that the end block is still there to be joined to the start.
 */
export function deleteSelection(builder: TransactionBuilder, doc: NoteDocument, range: DocRange): DocPosition {
  const [start, end] = orderedEnds(range, doc);
  if (start.blockId === end.blockId) {
    builder.addStep(new DeleteTextStep(start.blockId, start.offset, end.offset));
    return start;
  }
  const blocks = flattenBlocks(doc);
  const s = blocks.findIndex((b) => b.id === start.blockId);
  const e = blocks.findIndex((b) => b.id === end.blockId);
  if (s < 0 || e < 0) return start;
  if (end.offset > 0) builder.addStep(new DeleteTextStep(end.blockId, 0, end.offset));
  const holders = holdersOf(doc, end.blockId);
  for (let i = e - 1; i > s; i--) {
    const block = blocks[i];
    if (!holders.has(block.id)) builder.addStep(new DeleteBlockStep(block.id));
    else if (blockLength(block) > 0) builder.addStep(new DeleteTextStep(block.id, 0, blockLength(block)));
  }
  const startLength = blockLength(blocks[s]);
  if (start.offset < startLength) builder.addStep(new DeleteTextStep(start.blockId, start.offset, startLength));
  builder.addStep(new MergeBlocksStep(start.blockId, end.blockId));
  return start;
}
