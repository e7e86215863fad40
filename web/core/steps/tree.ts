import { findBlockPath, type BlockPath } from '../model/document';
import type { Block, NoteDocument } from '../model/types';

// Path copying over the block tree: a change copies only the blocks and lists
// on the way to the changed block, so every other block object is shared with
// the previous document version and no handed-out document ever changes.

/** The block at a path. */
export function blockAt(doc: NoteDocument, path: BlockPath): Block {
  let list = doc.blocks;
  let block = list[path[0]];
  for (let i = 1; i < path.length; i++) {
    list = block.children;
    block = list[path[i]];
  }
  return block;
}

function rebuildList(list: Block[], path: BlockPath, depth: number, change: (list: Block[]) => Block[]): Block[] {
  if (depth === path.length) return change(list);
  const index = path[depth];
  const block = list[index];
  const copy = list.slice();
  copy[index] = { ...block, children: rebuildList(block.children, path, depth + 1, change) };
  return copy;
}

/** The document with the sibling list at `parentPath` (the top-level list for []) replaced. */
export function changeList(doc: NoteDocument, parentPath: BlockPath, change: (list: Block[]) => Block[]): NoteDocument {
  return { ...doc, blocks: rebuildList(doc.blocks, parentPath, 0, change) };
}

/** The document with the block at `path` replaced by `change(block)`. */
export function changeBlockAt(doc: NoteDocument, path: BlockPath, change: (block: Block) => Block): NoteDocument {
  const index = path[path.length - 1];
  return changeList(doc, path.slice(0, -1), (list) => {
    const copy = list.slice();
    copy[index] = change(list[index]);
    return copy;
  });
}

/** The path of a block or the error every step throws for a missing block. */
export function requirePath(doc: NoteDocument, blockId: string): BlockPath {
  const path = findBlockPath(doc, blockId);
  if (!path) throw new Error(`Block ${blockId} not found`);
  return path;
}

/** The ids of a block and all its descendants. */
export function subtreeIds(block: Block, into: Set<string> = new Set()): Set<string> {
  into.add(block.id);
  for (const child of block.children) subtreeIds(child, into);
  return into;
}

/** The block's place in document order (flattened), for every block id. */
export function documentOrder(doc: NoteDocument): Map<string, number> {
  const order = new Map<string, number>();
  const walk = (blocks: Block[]) => {
    for (const block of blocks) {
      order.set(block.id, order.size);
      if (block.children.length > 0) walk(block.children);
    }
  };
  walk(doc.blocks);
  return order;
}
