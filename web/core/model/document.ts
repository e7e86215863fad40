import { generateId } from './id';
import { validateDocumentShape } from './validation';
import type { Attrs, Block, EditorSelection, NoteDocument, TextRun } from './types';

/** Block types whose split makes the new block a paragraph. */
export const containerBlockTypes: ReadonlySet<string> = new Set(['heading', 'callout', 'blockquote', 'code']);

/** The attributes of folding, which any block may carry. */
export const COLLAPSE_ATTR_KEYS = ['collapsed', 'summary', 'collapseGroupIds', 'collapseGroupLeader'] as const;

/** A new block with a fresh id; empty content becomes one empty run. */
export function createBlock(type: string, content: TextRun[] = [], attrs: Attrs = {}): Block {
  return {
    id: generateId(),
    type,
    attrs,
    content: content.length === 0 ? [{ text: '', marks: [] }] : content,
    children: [],
    annotations: [],
  };
}

/** A new document at version 1: the given blocks, or one empty paragraph. */
export function createDocument(blocks?: Block[], id?: string): NoteDocument {
  return {
    id: id ?? generateId(),
    version: 1,
    blocks: blocks ?? [createBlock('paragraph')],
    crossBlockAnnotations: [],
  };
}

/** The concatenated text of a block's runs. */
export function blockText(block: Block): string {
  const runs = block.content;
  if (runs.length === 1) return runs[0].text;
  let text = '';
  for (const run of runs) text += run.text;
  return text;
}

/** The length of a block's text in UTF-16 code units. */
export function blockLength(block: Block): number {
  let length = 0;
  for (const run of block.content) length += run.text.length;
  return length;
}

/** Where a block sits in the tree. */
export interface BlockLocation {
  block: Block;
  parent: Block | undefined;
  indexInParent: number;
  siblings: Block[];
}

/** Indices from the top-level list down to a block. */
export type BlockPath = readonly number[];

function pathIn(blocks: Block[], blockId: string, prefix: number[]): number[] | undefined {
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i];
    if (block.id === blockId) return [...prefix, i];
    if (block.children.length > 0) {
      const found = pathIn(block.children, blockId, [...prefix, i]);
      if (found) return found;
    }
  }
  return undefined;
}

// The several lookups that one command makes in the same document scan it
// once: a path found is remembered per document object and checked again on use.
const foundPaths = new WeakMap<NoteDocument, Map<string, BlockPath>>();

function blockAtPath(doc: NoteDocument, path: BlockPath): Block | undefined {
  let list = doc.blocks;
  let block: Block | undefined;
  for (const index of path) {
    block = list[index];
    if (!block) return undefined;
    list = block.children;
  }
  return block;
}

/** The path of a block, searched depth-first in document order. */
export function findBlockPath(doc: NoteDocument, blockId: string): BlockPath | undefined {
  let known = foundPaths.get(doc);
  const remembered = known?.get(blockId);
  if (remembered && blockAtPath(doc, remembered)?.id === blockId) return remembered;
  const path = pathIn(doc.blocks, blockId, []);
  if (path) {
    if (!known) {
      known = new Map();
      foundPaths.set(doc, known);
    }
    known.set(blockId, path);
  }
  return path;
}

/** The block, its parent (none for a top-level block), its index and its sibling list. */
export function locateBlock(doc: NoteDocument, blockId: string): BlockLocation | undefined {
  const path = findBlockPath(doc, blockId);
  if (!path) return undefined;
  let parent: Block | undefined;
  let siblings = doc.blocks;
  for (let depth = 0; depth < path.length - 1; depth++) {
    parent = siblings[path[depth]];
    siblings = parent.children;
  }
  const indexInParent = path[path.length - 1];
  return { block: siblings[indexInParent], parent, indexInParent, siblings };
}

/** The block with that id, searched depth-first in document order. */
export function findBlock(doc: NoteDocument, blockId: string): Block | undefined {
  return locateBlock(doc, blockId)?.block;
}

/** Every block in document order: each block followed by its descendants. */
export function flattenBlocks(doc: NoteDocument): Block[] {
  const result: Block[] = [];
  const walk = (blocks: Block[]) => {
    for (const block of blocks) {
      result.push(block);
      if (block.children.length > 0) walk(block.children);
    }
  };
  walk(doc.blocks);
  return result;
}

function cloneValue<T>(value: T): T {
  if (Array.isArray(value)) return value.map(cloneValue) as T;
  if (value !== null && typeof value === 'object') {
    const copy: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) copy[key] = cloneValue(member);
    return copy as T;
  }
  return value;
}

/** A deep copy of a block with its children. */
export function cloneBlock(block: Block): Block {
  return cloneValue(block);
}

/** A deep copy of the document. */
export function cloneDocument(doc: NoteDocument): NoteDocument {
  return cloneValue(doc);
}

/** A caret: anchor and head at one position, `isCollapsed` true. */
export function collapsedSelection(blockId: string, offset: number): EditorSelection {
  return { anchor: { blockId, offset }, head: { blockId, offset }, isCollapsed: true };
}

function orderedMark(mark: { type: string; attrs?: Attrs }) {
  return mark.attrs === undefined ? { type: mark.type } : { type: mark.type, attrs: mark.attrs };
}

function orderedAnnotation(a: NoteDocument['crossBlockAnnotations'][number]) {
  return {
    id: a.id,
    type: a.type,
    attrs: a.attrs,
    range: {
      anchor: { blockId: a.range.anchor.blockId, offset: a.range.anchor.offset },
      head: { blockId: a.range.head.blockId, offset: a.range.head.offset },
    },
  };
}

function orderedBlock(block: Block): unknown {
  return {
    id: block.id,
    type: block.type,
    attrs: block.attrs,
    content: block.content.map((run) => ({ text: run.text, marks: run.marks.map(orderedMark) })),
    children: block.children.map(orderedBlock),
    annotations: block.annotations.map(orderedAnnotation),
  };
}

/** The document's JSON text, indented by two spaces, members in their fixed order. */
export function serializeDocument(doc: NoteDocument): string {
  return JSON.stringify(
    {
      id: doc.id,
      version: doc.version,
      blocks: doc.blocks.map(orderedBlock),
      crossBlockAnnotations: doc.crossBlockAnnotations.map(orderedAnnotation),
    },
    null,
    2,
  );
}

/** Parses JSON text into a checked document; non-JSON text fails with the parser's own error. */
export function parseDocument(jsonText: string): NoteDocument {
  return validateDocumentShape(JSON.parse(jsonText));
}

