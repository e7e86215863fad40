import { blockText, cloneBlock, generateId } from '../model';
import { normalizeRuns, sliceRuns } from '../model/runs';
import type { Annotation, Block, DocPosition, NoteDocument } from '../model/types';

// The blocks that a copy takes and a paste puts in: plain block values, cut to
// the copied range, and given new ids when they go into a document.

/** The clipboard type that carries Kov blocks between Kov editors, as JSON {blocks}. */
export const kovBlocksType = 'application/x-kov-blocks';

/** A block holding `runs` cut to [from, to), with the annotations that lie inside that part moved to its start. */
function cutBlock(block: Block, from: number, to: number): Block {
  const cut = sliceRuns(block.content, from, to);
  const annotations: Annotation[] = [];
  for (const annotation of block.annotations) {
    const start = Math.min(annotation.range.anchor.offset, annotation.range.head.offset);
    const end = Math.max(annotation.range.anchor.offset, annotation.range.head.offset);
    const a = Math.max(start, from);
    const b = Math.min(end, to);
    if (a >= b) continue;
    annotations.push({
      ...annotation,
      attrs: { ...annotation.attrs },
      range: { anchor: { blockId: block.id, offset: a - from }, head: { blockId: block.id, offset: b - from } },
    });
  }
  return { ...cloneBlock(block), content: cut.length > 0 ? normalizeRuns(cut) : [{ text: '', marks: [] }], children: [], annotations };
}

/**
 * The top-level blocks from `start` to `end` (document order) as a copy takes
 * them: the end blocks cut to the copied part, the blocks between whole
 * (their children too), annotations within a block kept. Nothing when an end
 * has no top-level block.
 */
export function sliceOfRange(doc: NoteDocument, start: DocPosition, end: DocPosition): Block[] {
  const from = doc.blocks.findIndex((b) => b.id === start.blockId);
  const to = doc.blocks.findIndex((b) => b.id === end.blockId);
  if (from < 0 || to < from) return [];
  const blocks: Block[] = [];
  for (let i = from; i <= to; i++) {
    const block = doc.blocks[i];
    const length = blockText(block).length;
    const a = i === from ? start.offset : 0;
    const b = i === to ? end.offset : length;
    blocks.push(a === 0 && b === length ? cloneBlock(block) : cutBlock(block, a, b));
  }
  return blocks;
}

/** A copy of the block and its children under new ids, its annotations pointing at its new id under new ids. */
export function withNewIds(block: Block): Block {
  const id = generateId();
  const point = (position: DocPosition) => (position.blockId === block.id ? { ...position, blockId: id } : position);
  return {
    ...block,
    id,
    attrs: { ...block.attrs },
    content: block.content.map((run) => ({ text: run.text, marks: run.marks.map((m) => ({ ...m })) })),
    children: block.children.map(withNewIds),
    annotations: block.annotations.map((a) => ({
      ...a,
      id: generateId(),
      attrs: { ...a.attrs },
      range: { anchor: point(a.range.anchor), head: point(a.range.head) },
    })),
  };
}

/** The blocks of a Kov clipboard text, or nothing when it is not one (each block is checked for its shape). */
export function readKovBlocks(json: string): Block[] | undefined {
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return undefined;
  }
  const blocks = (value as { blocks?: unknown } | null)?.blocks;
  if (!Array.isArray(blocks) || blocks.length === 0 || !blocks.every(isBlockShape)) return undefined;
  return blocks as Block[];
}

function isBlockShape(value: unknown): boolean {
  const block = value as Partial<Block> | null;
  return (
    typeof block === 'object' &&
    block !== null &&
    typeof block.id === 'string' &&
    typeof block.type === 'string' &&
    typeof block.attrs === 'object' &&
    block.attrs !== null &&
    Array.isArray(block.content) &&
    block.content.every((run) => typeof run?.text === 'string' && Array.isArray(run.marks)) &&
    Array.isArray(block.children) &&
    block.children.every(isBlockShape) &&
    Array.isArray(block.annotations)
  );
}
