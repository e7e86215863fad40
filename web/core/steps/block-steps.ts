import {
  COLLAPSE_ATTR_KEYS,
  blockLength,
  cloneBlock,
  containerBlockTypes,
  findBlockPath,
  type BlockPath,
} from '../model/document';
import { generateId } from '../model/id';
import { normalizeRuns, splitRuns } from '../model/runs';
import type { Annotation, Attrs, Block, DocPosition, NoteDocument } from '../model/types';
import { namesAny } from './annotations';
import { insertBlockRun, removeBlockRun, type RemovedBlock } from './block-runs';
import { identityMapping, type Step, type StepMapping, type StepResult } from './Step';
import { blockAt, changeBlockAt, changeList, requirePath, subtreeIds } from './tree';

function withoutCollapseAttrs(attrs: Attrs): Attrs {
  const copy = { ...attrs };
  for (const key of COLLAPSE_ATTR_KEYS) delete copy[key];
  return copy;
}

function parentPathOf(path: BlockPath): BlockPath {
  return path.slice(0, -1);
}

function parentIdOf(doc: NoteDocument, path: BlockPath): string | undefined {
  return path.length > 1 ? blockAt(doc, parentPathOf(path)).id : undefined;
}

function insertInto(list: Block[], index: number, block: Block): Block[] {
  const copy = list.slice();
  copy.splice(Math.min(Math.max(0, index), copy.length), 0, block);
  return copy;
}

/** What the undo of a merge restores: both blocks as they were and where the second one stood. */
export interface MergedBlocks {
  first: Block;
  second: Block;
  parentBlockId: string | undefined;
  index: number;
  crossBlockAnnotations: Annotation[];
}

/**
 * Splits a block at `offset`; the new block (id fixed at construction) follows
 * it. Built as the undo of a merge it restores the second block whole under its
 * own id and the first block and cross-block annotations as they were.
 */
export class SplitBlockStep implements Step {
  readonly type = 'splitBlock';
  readonly params: { blockId: string; offset: number; newBlockId: string };

  constructor(
    readonly blockId: string,
    readonly offset: number,
    readonly newBlockId: string = generateId(),
    private readonly restore?: MergedBlocks,
  ) {
    this.params = { blockId, offset, newBlockId };
  }

  apply(doc: NoteDocument): StepResult {
    return { doc: this.restore ? this.unmerge(doc, this.restore) : this.split(doc), mapping: identityMapping };
  }

  private split(doc: NoteDocument): NoteDocument {
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    const [before, after] = splitRuns(block.content, this.offset);
    const keepType = !containerBlockTypes.has(block.type);
    let attrs: Attrs = {};
    if (keepType) {
      attrs = withoutCollapseAttrs(block.attrs);
      if (block.type === 'todo-item') attrs.checked = false;
    }
    const created: Block = {
      id: this.newBlockId,
      type: keepType ? block.type : 'paragraph',
      attrs,
      content: after,
      children: [],
      annotations: [],
    };
    const index = path[path.length - 1];
    return changeList(doc, parentPathOf(path), (list) => {
      const copy = list.slice();
      copy.splice(index, 1, { ...block, content: before }, created);
      return copy;
    });
  }

  private unmerge(doc: NoteDocument, restore: MergedBlocks): NoteDocument {
    const firstPath = requirePath(doc, this.blockId);
    let result = changeBlockAt(doc, firstPath, (current) => ({ ...restore.first, children: current.children }));
    const parentPath = restore.parentBlockId === undefined ? [] : findBlockPath(result, restore.parentBlockId);
    if (!parentPath) throw new Error(`Parent block ${restore.parentBlockId} not found`);
    result = changeList(result, parentPath, (list) => insertInto(list, restore.index, restore.second));
    return { ...result, crossBlockAnnotations: restore.crossBlockAnnotations };
  }

  invert(_doc?: NoteDocument): Step {
    return new MergeBlocksStep(this.blockId, this.newBlockId, { keepFirstAttributes: !this.restore });
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}

/**
 * Joins the second block's text onto the first and removes the second block
 * with its children. Its annotations move to the first block; cross-block
 * annotations that name it are re-pointed to the first block, and those that
 * name one of its removed children are dropped, all recorded for undo.
 */
export class MergeBlocksStep implements Step {
  readonly type = 'mergeBlocks';
  readonly params: { firstBlockId: string; secondBlockId: string };
  private record: MergedBlocks | undefined;
  private splitOffset = 0;

  constructor(
    readonly firstBlockId: string,
    readonly secondBlockId: string,
    private readonly options: { keepFirstAttributes?: boolean } = {},
  ) {
    this.params = { firstBlockId, secondBlockId };
  }

  apply(doc: NoteDocument): StepResult {
    const firstPath = findBlockPath(doc, this.firstBlockId);
    const secondPath = findBlockPath(doc, this.secondBlockId);
    if (!firstPath || !secondPath) throw new Error('Block not found for merge');
    const first = blockAt(doc, firstPath);
    const second = blockAt(doc, secondPath);
    const shift = blockLength(first);
    this.splitOffset = shift;
    this.record = {
      first,
      second,
      parentBlockId: parentIdOf(doc, secondPath),
      index: secondPath[secondPath.length - 1],
      crossBlockAnnotations: doc.crossBlockAnnotations,
    };

    const repoint = (p: DocPosition): DocPosition =>
      p.blockId === second.id ? { blockId: first.id, offset: p.offset + shift } : p;
    const moved = second.annotations.map((a) => ({
      ...a,
      range: { anchor: repoint(a.range.anchor), head: repoint(a.range.head) },
    }));
    const removedIds = subtreeIds(second);
    removedIds.delete(second.id);
    const cross: Annotation[] = [];
    for (const a of doc.crossBlockAnnotations) {
      if (namesAny(a, removedIds)) continue;
      const range = { anchor: repoint(a.range.anchor), head: repoint(a.range.head) };
      if (range.anchor.blockId === range.head.blockId && range.anchor.blockId === first.id) moved.push({ ...a, range });
      else cross.push(range.anchor === a.range.anchor && range.head === a.range.head ? a : { ...a, range });
    }

    const merged: Block = {
      ...first,
      attrs: this.options.keepFirstAttributes ? first.attrs : withoutCollapseAttrs(first.attrs),
      content: normalizeRuns([...first.content, ...second.content]),
      annotations: moved.length > 0 ? [...first.annotations, ...moved] : first.annotations,
    };
    let result = changeBlockAt(doc, firstPath, () => merged);
    const secondIndex = secondPath[secondPath.length - 1];
    result = changeList(result, parentPathOf(secondPath), (list) => {
      const copy = list.slice();
      copy.splice(secondIndex, 1);
      return copy;
    });
    return { doc: { ...result, crossBlockAnnotations: cross }, mapping: identityMapping };
  }

  invert(_doc?: NoteDocument): Step {
    if (!this.record) throw new Error('mergeBlocks must be applied before it is inverted');
    return new SplitBlockStep(this.firstBlockId, this.splitOffset, this.secondBlockId, this.record);
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}

/**
 * Removes a block with its children. Cross-block annotations that name a
 * removed block are dropped, recorded so that undo brings them back.
 */
export class DeleteBlockStep implements Step {
  readonly type = 'deleteBlock';
  readonly params: { blockId: string };
  private record: RemovedBlock | undefined;

  constructor(readonly blockId: string) {
    this.params = { blockId };
  }

  /**
   * Applies consecutive removals in one pass: the same document, and the same
   * records in every step, as applying them one after the other.
   */
  static applyRun(doc: NoteDocument, steps: readonly DeleteBlockStep[]): NoteDocument {
    const ids = steps.map((step) => step.blockId);
    const result = removeBlockRun(doc, ids, (i, record) => {
      steps[i].record = record;
    });
    return result ?? steps.reduce((current, step) => step.apply(current).doc, doc);
  }

  apply(doc: NoteDocument): StepResult {
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    const index = path[path.length - 1];
    this.record = { block, index, parentBlockId: parentIdOf(doc, path), cross: doc.crossBlockAnnotations };
    const removedIds = subtreeIds(block);
    const result = changeList(doc, parentPathOf(path), (list) => {
      const copy = list.slice();
      copy.splice(index, 1);
      return copy;
    });
    const kept = doc.crossBlockAnnotations.filter((a) => !namesAny(a, removedIds));
    const crossBlockAnnotations = kept.length === doc.crossBlockAnnotations.length ? doc.crossBlockAnnotations : kept;
    return { doc: { ...result, crossBlockAnnotations }, mapping: identityMapping };
  }

  invert(_doc?: NoteDocument): Step {
    if (!this.record) throw new Error('deleteBlock must be applied before it is inverted');
    const { index, block, parentBlockId, cross } = this.record;
    return new InsertBlockStep(index, block, parentBlockId, cross);
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}

/**
 * Inserts a copy of a block at `index` of a parent's children or of the
 * top-level list; past the end appends. Built as the undo of a removal it puts
 * back the removed block itself (a block of an earlier document, which never
 * changes) and the cross-block annotations as they were.
 */
export class InsertBlockStep implements Step {
  readonly type = 'insertBlock';
  readonly params: { index: number; block: Block; parentBlockId: string | undefined };

  constructor(
    readonly index: number,
    readonly block: Block,
    readonly parentBlockId?: string,
    private readonly restoreCross?: Annotation[],
  ) {
    this.params = { index, block, parentBlockId };
  }

  /** Applies consecutive insertions in one pass where it can; the same document as applying them one after the other. */
  static applyRun(doc: NoteDocument, steps: readonly InsertBlockStep[]): NoteDocument {
    const result = insertBlockRun(
      doc,
      steps.map((step) => ({
        index: step.index,
        block: step.block,
        parentBlockId: step.parentBlockId,
        shared: step.restoreCross !== undefined,
        restoreCross: step.restoreCross,
      })),
    );
    return result ?? steps.reduce((current, step) => step.apply(current).doc, doc);
  }

  apply(doc: NoteDocument): StepResult {
    let parentPath: BlockPath = [];
    if (this.parentBlockId !== undefined) {
      const found = findBlockPath(doc, this.parentBlockId);
      if (!found) throw new Error(`Parent block ${this.parentBlockId} not found`);
      parentPath = found;
    }
    const block = this.restoreCross ? this.block : cloneBlock(this.block);
    const result = changeList(doc, parentPath, (list) => insertInto(list, this.index, block));
    return {
      doc: this.restoreCross ? { ...result, crossBlockAnnotations: this.restoreCross } : result,
      mapping: identityMapping,
    };
  }

  invert(_doc?: NoteDocument): Step {
    return new DeleteBlockStep(this.block.id);
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}
