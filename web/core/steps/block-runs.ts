import { cloneBlock } from '../model/document';
import type { Annotation, Block, NoteDocument } from '../model/types';

// Runs of consecutive block removals or insertions in one pass over the tree.
// Removing the blocks of a long selection one step at a time copies the block
// list once per step; here the run is worked out on an index of the tree and
// the changed lists are built once, giving the very document, and the very
// records for undo, that applying the steps one by one gives.

/** One block of the document: where it sits, and what the run has done to it so far. */
interface TreeNode {
  block: Block;
  parent: TreeNode | undefined;
  /** The index in the sibling list of the document the run started from. */
  index: number;
  children: TreeNode[];
  removed: boolean;
  /** A block below it was removed or received a block: it is built anew from its nodes. */
  changed: boolean;
}

/** The nodes of a document's tree: the top-level ones, and every one by id. */
interface TreeIndex {
  top: TreeNode[];
  byId: Map<string, TreeNode>;
}

/** The tree's nodes; nothing when an id occurs twice (the steps then run one at a time, which settles which one they find). */
function indexTree(doc: NoteDocument): TreeIndex | undefined {
  const byId = new Map<string, TreeNode>();
  const walk = (blocks: Block[], parent: TreeNode | undefined): TreeNode[] | undefined => {
    const nodes: TreeNode[] = new Array(blocks.length);
    for (let i = 0; i < blocks.length; i++) {
      const block = blocks[i];
      if (byId.has(block.id)) return undefined;
      const node: TreeNode = { block, parent, index: i, children: [], removed: false, changed: false };
      byId.set(block.id, node);
      if (block.children.length > 0) {
        const children = walk(block.children, node);
        if (children === undefined) return undefined;
        node.children = children;
      }
      nodes[i] = node;
    }
    return nodes;
  };
  const top = walk(doc.blocks, undefined);
  return top && { top, byId };
}

function markChanged(from: TreeNode | undefined): void {
  for (let node = from; node !== undefined && !node.changed; node = node.parent) node.changed = true;
}

/** The blocks of a sibling list as the run has left them; unchanged blocks are the same objects. */
function currentList(nodes: readonly TreeNode[]): Block[] {
  const list: Block[] = [];
  for (const node of nodes) if (!node.removed) list.push(currentBlock(node));
  return list;
}

function currentBlock(node: TreeNode): Block {
  return node.changed ? { ...node.block, children: currentList(node.children) } : node.block;
}

/** How many blocks of one sibling list were removed before each index (a Fenwick tree). */
class RemovedBefore {
  private readonly tree: Int32Array;

  constructor(length: number) {
    this.tree = new Int32Array(length + 1);
  }

  add(index: number): void {
    for (let i = index + 1; i < this.tree.length; i += i & -i) this.tree[i]++;
  }

  /** Removed blocks at indices below `index`. */
  count(index: number): number {
    let sum = 0;
    for (let i = index; i > 0; i -= i & -i) sum += this.tree[i];
    return sum;
  }
}

/** What a removal records for its undo: the block as it was, where it stood, and the cross-block annotations before it. */
export interface RemovedBlock {
  block: Block;
  index: number;
  parentBlockId: string | undefined;
  cross: Annotation[];
}

/** The cross-block annotations as removals drop the ones that name a removed block. */
class CrossAnnotations {
  /** The list now; the same list object for as long as nothing is dropped. */
  current: Annotation[];
  private readonly naming = new Map<string, Annotation[]>();
  private readonly dropped = new Set<Annotation>();

  constructor(list: Annotation[]) {
    this.current = list;
    const note = (id: string, annotation: Annotation) => {
      const named = this.naming.get(id);
      if (named) named.push(annotation);
      else this.naming.set(id, [annotation]);
    };
    for (const annotation of list) {
      note(annotation.range.anchor.blockId, annotation);
      if (annotation.range.head.blockId !== annotation.range.anchor.blockId) note(annotation.range.head.blockId, annotation);
    }
  }

  /** Drops the annotations that name the node's block or a block below it that is still there. */
  remove(node: TreeNode): void {
    if (this.naming.size === 0) return;
    let hit = false;
    const visit = (n: TreeNode) => {
      for (const annotation of this.naming.get(n.block.id) ?? []) {
        if (this.dropped.has(annotation)) continue;
        this.dropped.add(annotation);
        hit = true;
      }
      for (const child of n.children) if (!child.removed) visit(child);
    };
    visit(node);
    if (hit) this.current = this.current.filter((a) => !this.dropped.has(a));
  }
}

/**
 * Removes the blocks named by `ids`, in order, as that many block removals one
 * after the other would: each is told its record through `recorded` as it is
 * removed. A block that is gone by its turn throws "Block ${id} not found".
 * Nothing when the document holds an id twice.
 */
export function removeBlockRun(
  doc: NoteDocument,
  ids: readonly string[],
  recorded: (index: number, record: RemovedBlock) => void,
): NoteDocument | undefined {
  const tree = indexTree(doc);
  if (tree === undefined) return undefined;
  const removedBefore = new Map<TreeNode | undefined, RemovedBefore>();
  const cross = new CrossAnnotations(doc.crossBlockAnnotations);
  ids.forEach((id, i) => {
    const node = tree.byId.get(id);
    if (node === undefined || isGone(node)) throw new Error(`Block ${id} not found`);
    let counts = removedBefore.get(node.parent);
    if (counts === undefined) {
      counts = new RemovedBefore(node.parent ? node.parent.children.length : tree.top.length);
      removedBefore.set(node.parent, counts);
    }
    recorded(i, {
      block: currentBlock(node),
      index: node.index - counts.count(node.index),
      parentBlockId: node.parent?.block.id,
      cross: cross.current,
    });
    cross.remove(node);
    node.removed = true;
    counts.add(node.index);
    markChanged(node.parent);
  });
  return { ...doc, blocks: currentList(tree.top), crossBlockAnnotations: cross.current };
}

function isGone(node: TreeNode): boolean {
  for (let n: TreeNode | undefined = node; n !== undefined; n = n.parent) if (n.removed) return true;
  return false;
}

/** One block insertion: `block` goes at `index` of the children of `parentBlockId` (the top level when none). */
export interface BlockInsertion {
  index: number;
  block: Block;
  parentBlockId: string | undefined;
  /** True when `block` is a block of an earlier document (which never changes) and goes in as it is, not as a copy. */
  shared: boolean;
  /** The cross-block annotations to put in place, when the insertion undoes a removal. */
  restoreCross: Annotation[] | undefined;
}

/** Insertions into one sibling list of the document, at rising places. */
interface ListInsertions {
  length: number;
  at: number[];
  nodes: InsertedNode[];
}

/** A block that the run inserted, or one inside it, and the insertions into its children. */
interface InsertedNode {
  block: Block;
  parent: InsertedNode | undefined;
  /** Insertions into its children, in order: index and the node inserted. */
  into: Array<{ index: number; node: InsertedNode }>;
  /** It or a block below it received a block. */
  changed: boolean;
}

/**
 * Inserts the blocks (copies of them unless shared), in order, as that many
 * block insertions one after the other would; a missing parent throws "Parent
 * block ${id} not found". Nothing when the one-pass form does not apply (an id
 * met twice, or insertions into one list of the document that do not go at
 * rising places).
 */
export function insertBlockRun(doc: NoteDocument, insertions: readonly BlockInsertion[]): NoteDocument | undefined {
  const tree = indexTree(doc);
  if (tree === undefined) return undefined;
  const inserted = new Map<string, InsertedNode>();
  const into = new Map<TreeNode | undefined, ListInsertions>();
  let cross = doc.crossBlockAnnotations;
  const register = (block: Block, parent: InsertedNode | undefined): InsertedNode | undefined => {
    if (tree.byId.has(block.id) || inserted.has(block.id)) return undefined;
    const node: InsertedNode = { block, parent, into: [], changed: false };
    inserted.set(block.id, node);
    for (const child of block.children) if (register(child, node) === undefined) return undefined;
    return node;
  };
  for (const { index, block, parentBlockId, shared, restoreCross } of insertions) {
    const node = register(shared ? block : cloneBlock(block), undefined);
    if (node === undefined) return undefined;
    if (restoreCross) cross = restoreCross;
    const insertedParent = parentBlockId === undefined ? undefined : inserted.get(parentBlockId);
    if (insertedParent) {
      node.parent = insertedParent;
      insertedParent.into.push({ index, node });
      for (let up: InsertedNode | undefined = insertedParent; up !== undefined && !up.changed; up = up.parent) up.changed = true;
      continue;
    }
    const parentNode = parentBlockId === undefined ? undefined : tree.byId.get(parentBlockId);
    if (parentBlockId !== undefined && parentNode === undefined) throw new Error(`Parent block ${parentBlockId} not found`);
    let list = into.get(parentNode);
    if (list === undefined) {
      list = { length: parentNode ? parentNode.children.length : tree.top.length, at: [], nodes: [] };
      into.set(parentNode, list);
    }
    const at = Math.min(Math.max(0, index), list.length);
    if (list.at.length > 0 && at <= list.at[list.at.length - 1]) return undefined;
    list.at.push(at);
    list.nodes.push(node);
    list.length++;
    markChanged(parentNode);
  }

  const build = (nodes: readonly TreeNode[], parent: TreeNode | undefined): Block[] => {
    const list = into.get(parent);
    const result: Block[] = [];
    let next = 0;
    for (const node of nodes) {
      while (list && next < list.at.length && list.at[next] === result.length) result.push(insertedBlock(list.nodes[next++]));
      result.push(node.changed ? { ...node.block, children: build(node.children, node) } : node.block);
    }
    while (list && next < list.at.length) result.push(insertedBlock(list.nodes[next++]));
    return result;
  };
  const insertedBlock = (node: InsertedNode): Block => {
    if (!node.changed) return node.block;
    const children = node.block.children.map((child) => inserted.get(child.id)!);
    for (const { index, node: child } of node.into) children.splice(Math.min(Math.max(0, index), children.length), 0, child);
    return { ...node.block, children: children.map(insertedBlock) };
  };
  return { ...doc, blocks: into.size > 0 ? build(tree.top, undefined) : doc.blocks, crossBlockAnnotations: cross };
}
