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
 * them: the end blocks cut to the copied part (new values), the blocks between
 * whole (the document's own values, their children too), annotations within a
 * block kept. Nothing when an end has no top-level block.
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
    // Documents are never changed in place, so a whole block is taken as it is.
    blocks.push(a === 0 && b === length ? block : cutBlock(block, a, b));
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

/**
 * The Kov clipboard text of copied blocks: JSON {blocks}, each block written
 * without its id (a paste gives new ones) and without empty attributes,
 * marks, children or annotations, so that a large copy stays small.
 */
export function kovClipboardText(blocks: readonly Block[]): string {
  return JSON.stringify({ blocks: blocks.map(compactBlock) });
}

/** A block as the clipboard carries it (see `kovClipboardText`). */
function compactBlock(block: Block): Record<string, unknown> {
  const out: Record<string, unknown> = { type: block.type };
  for (const key in block.attrs) {
    if (block.attrs[key] !== undefined) {
      out.attrs = block.attrs;
      break;
    }
  }
  out.content = block.content.map((run) => (run.marks.length > 0 ? run : { text: run.text }));
  if (block.children.length > 0) out.children = block.children.map(compactBlock);
  if (block.annotations.length > 0) {
    out.annotations = block.annotations.map(({ type, attrs, range }) => ({
      type,
      attrs,
      range: { anchor: { offset: range.anchor.offset }, head: { offset: range.head.offset } },
    }));
  }
  return out;
}

/** The blocks of a Kov clipboard text, or nothing when it is not one (each block is checked for its shape). */
export function readKovBlocks(json: string): Block[] | undefined {
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return undefined;
  }
  const given = (value as { blocks?: unknown } | null)?.blocks;
  if (!Array.isArray(given) || given.length === 0) return undefined;
  const blocks: Block[] = [];
  for (const entry of given) {
    const block = blockOf(entry);
    if (!block) return undefined;
    blocks.push(block);
  }
  return blocks;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A block read from the clipboard, members left out taking their empty values; nothing for any other shape. */
function blockOf(value: unknown): Block | undefined {
  if (!isObject(value) || typeof value.type !== 'string' || !Array.isArray(value.content)) return undefined;
  const attrs = value.attrs ?? {};
  if (!isObject(attrs)) return undefined;
  const content: Block['content'] = [];
  for (const run of value.content) {
    if (!isObject(run) || typeof run.text !== 'string') return undefined;
    const marks = run.marks ?? [];
    if (!Array.isArray(marks) || !marks.every((m) => isObject(m) && typeof m.type === 'string')) return undefined;
    content.push({ text: run.text, marks: marks as Block['content'][number]['marks'] });
  }
  const children: Block[] = [];
  for (const child of Array.isArray(value.children) ? value.children : []) {
    const block = blockOf(child);
    if (!block) return undefined;
    children.push(block);
  }
  const annotations = Array.isArray(value.annotations) ? (value.annotations.filter((a) => isObject(a) && isObject(a.range)) as Annotation[]) : [];
  const id = typeof value.id === 'string' ? value.id : generateId();
  return {
    id,
    type: value.type,
    attrs,
    content: content.length > 0 ? content : [{ text: '', marks: [] }],
    children,
    // A block's own annotations lie in it: their ends name its (new) id.
    annotations: annotations.map((a) => ({
      ...a,
      id: generateId(),
      attrs: isObject(a.attrs) ? a.attrs : {},
      range: { anchor: { blockId: id, offset: Number(a.range.anchor?.offset) || 0 }, head: { blockId: id, offset: Number(a.range.head?.offset) || 0 } },
    })),
  };
}
