import { blockLength } from '../model/document';
import type { Block, DocPosition, DocRange, NoteDocument } from '../model/types';
import {
  blockAnimationClasses,
  blockClassName,
  blockDisplayState,
  blockElementTag,
  type BlockDisplayState,
} from './blockElement';
import {
  defaultBlockGrouping,
  drawsGrouped,
  replanBlockGroups,
  type BlockGroup,
  type BlockGrouping,
} from './blockGroups';
import { englishFoldedSize, presentGroupMembers, renderCollapsedLine } from './collapsedLine';
import { GroupHeights } from './groupHeights';
import { isListRow, listNumbers } from '../lists/listRules';
import { renderImageBlock } from './imageBlock';
import { renderBlockContent } from './renderBlockContent';
import { sameDrawnBlock } from './sameBlock';
import { renderTodoRow } from './todoRow';

const ENTERING = 'kov-block-entering';
const TRANSITION = 'kov-state-transition';
const ENTERING_MS = 420;
const TRANSITION_MS = 260;
/** The class of the elements that hold the blocks of a long note in groups. */
const GROUP_CLASS = 'kov-block-group';

/** What a block element shows now: the block value, its display state and its group badge. */
interface Drawn {
  block: Block;
  state: BlockDisplayState;
  members: number;
}

/** How a view draws: `grouping` null draws every note flat. */
export interface DocumentViewOptions {
  grouping?: BlockGrouping | null;
  /** The size of a folded group, counting the folded block ("3 blocks" by default). */
  foldedSize?: (blocks: number) => string;
}

/** A block animation to start once the page has laid the blocks out. */
interface Animation {
  id: string;
  element: HTMLElement;
  className: string;
  ms: number;
}

/**
 * Draws the top-level blocks of a document into the editable element. Every
 * block is one element kept by block id; an element's inside is rebuilt only
 * when its block's value or display state changed since the last call, which
 * gives the same page as rebuilding every block each time. A call visits only
 * the stretch of blocks that are not the very objects drawn last time (edits
 * share unchanged blocks between document versions), the groups around it and
 * the folded blocks, so its work follows the size of the change, not of the note.
 *
 * A short note's block elements are the editable element's children. A long
 * one's (see `BlockGrouping`) sit in group elements of consecutive blocks, which
 * the page skips laying out and painting while they are out of view; a group
 * skipped keeps the height it had when last drawn. Animations play only on
 * blocks in view.
 */
export class DocumentView {
  private readonly grouping: BlockGrouping | null;
  private readonly foldedSize: (blocks: number) => string;
  /** The groups of the last call, in order; null while the note is drawn flat. */
  private groups: BlockGroup[] | null = null;
  private readonly groupEls = new Map<number, HTMLElement>();
  private nextGroupKey = 0;
  private readonly heights = new GroupHeights();
  private readonly elements = new Map<string, HTMLElement>();
  private readonly states = new Map<string, BlockDisplayState>();
  /** The pending end of each block's animation, by block id. */
  private readonly animationEnds = new Map<string, AnimationEnd>();
  private readonly drawn = new Map<string, Drawn>();
  /** The top-level blocks of the last call, in order. */
  private drawnBlocks: Block[] = [];
  /** The top-level blocks of the last call by id. */
  private readonly blockById = new Map<string, Block>();
  /** The top-level blocks of the last call that carry folding attributes: their look may follow other blocks. */
  private readonly foldableIds = new Set<string>();
  /** Blocks to rebuild at the next call wherever they are; every block when true. */
  private stale: Set<string> | true = new Set();
  /** Each group by key, and each group element's key. */
  private groupByKey = new Map<number, BlockGroup>();
  private readonly groupKeys = new Map<HTMLElement, number>();
  /** The index of each block's group in `groups`, made when first asked for after a regrouping. */
  private groupIndexes: Map<string, number> | null = null;

  constructor(options: DocumentViewOptions = {}) {
    this.grouping = options.grouping === undefined ? defaultBlockGrouping : options.grouping;
    this.foldedSize = options.foldedSize ?? englishFoldedSize;
  }

  /** Stops following the groups' heights; the drawing stays as it is. */
  destroy(): void {
    this.heights.disconnect();
  }

  /** The element of each drawn block, by block id (the view's own map). */
  getBlockEls(): Map<string, HTMLElement> {
    return this.elements;
  }

  /**
   * Makes the next `syncDom` rebuild these blocks (all blocks when none are
   * named), for when something other than the view has changed their nodes.
   */
  invalidate(blockIds?: Iterable<string>): void {
    if (blockIds === undefined) {
      this.drawn.clear();
      this.stale = true;
      return;
    }
    for (const id of blockIds) {
      this.drawn.delete(id);
      if (this.stale !== true) this.stale.add(id);
    }
  }

  /**
   * The part of a range of the last drawing to select on the page. Selecting
   * into groups that the page skips makes it lay out and paint every one of
   * them, so a range that reaches more than one skipped group is cut to the
   * groups near the window's view (to the group of its head when none of it is
   * near), with the same direction; any other range comes back as it is.
   */
  pagePart(range: DocRange): DocRange {
    const groups = this.groups;
    if (groups === null || range.anchor.blockId === range.head.blockId) return range;
    const indexes = (this.groupIndexes ??= groupIndexesOf(groups));
    const anchorGroup = indexes.get(range.anchor.blockId);
    const headGroup = indexes.get(range.head.blockId);
    if (anchorGroup === undefined || headGroup === undefined || anchorGroup === headGroup) return range;
    const forward = anchorGroup < headGroup;
    const [first, last] = forward ? [anchorGroup, headGroup] : [headGroup, anchorGroup];
    const [inViewFrom, inViewTo] = this.groupsNearView(groups);
    const near = Math.max(0, Math.min(last, inViewTo) - Math.max(first, inViewFrom) + 1);
    if (last - first + 1 - near <= 1) return range;

    let [from, to] = [Math.max(first, inViewFrom), Math.min(last, inViewTo)];
    if (from > to) from = to = headGroup;
    const [start, end] = forward ? [range.anchor, range.head] : [range.head, range.anchor];
    const partStart = from === first ? start : { blockId: groups[from].ids[0], offset: 0 };
    const partEnd = to === last ? end : this.endOf(groups[to].ids[groups[to].ids.length - 1]);
    if (partEnd === undefined || (partStart.blockId === partEnd.blockId && partStart.offset === partEnd.offset)) return range;
    return forward ? { anchor: partStart, head: partEnd } : { anchor: partEnd, head: partStart };
  }

  /** Brings the container in line with the document's top-level blocks. */
  syncDom(container: HTMLElement, doc: NoteDocument): void {
    const blocks = doc.blocks;
    const old = this.drawnBlocks;
    const { at, oldEnd, newEnd } = this.stale === true ? { at: 0, oldEnd: old.length, newEnd: blocks.length } : changedStretch(old, blocks);
    const stale = this.stale === true ? new Set<string>() : this.stale;
    this.stale = new Set();
    this.drawnBlocks = blocks.slice();

    const changed = new Set<string>();
    for (let i = at; i < newEnd; i++) changed.add(blocks[i].id);
    const removed: string[] = [];
    for (let i = at; i < oldEnd; i++) {
      const id = old[i].id;
      if (changed.has(id)) continue;
      removed.push(id);
      this.blockById.delete(id);
      this.foldableIds.delete(id);
    }
    for (let i = at; i < newEnd; i++) {
      const block = blocks[i];
      this.blockById.set(block.id, block);
      if (foldable(block)) this.foldableIds.add(block.id);
      else this.foldableIds.delete(block.id);
    }

    // Blocks changed in place (the same ids in the same order) keep their elements where they stand.
    let inPlace = oldEnd - at === newEnd - at;
    for (let i = at; inPlace && i < newEnd; i++) inPlace = old[i].id === blocks[i].id;
    const region = inPlace ? { from: at, to: at, groups: [], previousGroup: null, dropped: [] } : this.regroup(blocks, at, oldEnd, newEnd);
    // Elements of removed blocks go, except from group elements that go as a whole.
    const goingGroups = new Set<HTMLElement>();
    for (const { key } of region.dropped) {
      const element = this.groupEls.get(key);
      if (element && !this.groupByKey.has(key)) goingGroups.add(element);
    }
    for (const id of removed) this.forget(id, goingGroups);

    const lookup = (id: string) => this.blockById.get(id);
    const isTopLevel = (id: string) => this.blockById.has(id);
    const animations: Animation[] = [];
    /** Keys of the groups whose shown blocks may have changed. */
    const touched = new Set<number>();
    const draw = (index: number, parent: HTMLElement, previous: HTMLElement | null): HTMLElement => {
      const block = blocks[index];
      const drawn = this.drawn.get(block.id);
      if (drawn && drawn.block === block && !foldable(block)) {
        // The very block drawn last time, shown in full whatever the others do: only its place is checked.
        const element = this.elements.get(block.id)!;
        this.place(parent, previous, element);
        return element;
      }
      return this.drawBlock(block, { parent, previous }, lookup, isTopLevel, animations)!;
    };
    if (this.groups === null) {
      let previous = region.from > 0 ? this.elements.get(blocks[region.from - 1].id)! : null;
      for (let i = region.from; i < region.to; i++) previous = draw(i, container, previous);
    } else {
      let index = region.from;
      let previousGroup = region.previousGroup;
      for (const group of region.groups) {
        const parent = this.groupElement(group.key, container.ownerDocument);
        // A new group element is filled before it goes into the page.
        let previous: HTMLElement | null = null;
        for (let k = 0; k < group.ids.length; k++) previous = draw(index++, parent, previous);
        this.place(container, previousGroup, parent);
        touched.add(group.key);
        previousGroup = parent;
      }
    }
    for (const element of goingGroups) this.dropGroup(element);

    // Blocks changed in place, and those whose look may have changed without a
    // change of their own: folded ones (their group and badge follow other
    // blocks) and those made stale.
    const redrawn = inPlace ? blocks.slice(at, newEnd).map((b) => b.id) : [];
    for (const id of [...redrawn, ...this.foldableIds, ...stale]) {
      const block = this.blockById.get(id);
      if (block === undefined || (changed.has(id) && !inPlace)) continue;
      const stateBefore = this.states.get(id);
      const element = this.drawBlock(block, null, lookup, isTopLevel, animations);
      const key = element?.parentElement ? this.groupKeys.get(element.parentElement) : undefined;
      if (key !== undefined && this.states.get(id) !== stateBefore) touched.add(key);
    }

    this.numberLists(blocks, at, newEnd, stale);

    for (const key of touched) {
      const group = this.groupByKey.get(key);
      if (group) this.heights.setShown(this.groupEls.get(key)!, this.shownBlocks(group));
    }
    if (animations.length > 0) this.playAnimations(container, animations);
  }

  /**
   * Writes the number of each ordered list item into its element's
   * `data-list-number` (and takes it off every other block) over the lists
   * that the changed stretch [at, end) and the stale blocks touch: the number
   * of an item follows the items before it, so a change renumbers its whole list.
   */
  private numberLists(blocks: readonly Block[], at: number, end: number, stale: ReadonlySet<string>): void {
    const stretches: Array<[number, number]> = [];
    const listAround = (from: number, to: number): [number, number] => {
      let start = Math.max(0, Math.min(from, blocks.length));
      while (start > 0 && isListRow(blocks[start - 1])) start--;
      let stop = Math.min(Math.max(to, start), blocks.length);
      while (stop < blocks.length && isListRow(blocks[stop])) stop++;
      return [start, stop];
    };
    if (at < end || at < blocks.length) stretches.push(listAround(at, Math.max(end, at + 1)));
    if (stale.size > 0) {
      blocks.forEach((block, index) => {
        if (stale.has(block.id)) stretches.push(listAround(index, index + 1));
      });
    }
    for (const [from, to] of stretches) {
      const numbers = listNumbers(blocks, from, to);
      for (let i = from; i < to; i++) {
        const element = this.elements.get(blocks[i].id);
        if (!element) continue;
        const number = numbers[i - from];
        const value = number > 0 ? String(number) : null;
        if (element.getAttribute('data-list-number') === value) continue;
        if (value === null) element.removeAttribute('data-list-number');
        else element.setAttribute('data-list-number', value);
      }
    }
  }

  /**
   * Plans the groups after the blocks old[at, oldEnd) became blocks[at, newEnd)
   * and gives the stretch of blocks to place: the changed one when drawn flat,
   * those of the groups planned again when grouped (every block when the
   * drawing changes between the two), with the groups that were replaced.
   */
  private regroup(blocks: readonly Block[], at: number, oldEnd: number, newEnd: number): Region {
    const previousGroups = this.groups;
    const flat: Region = { from: at, to: newEnd, groups: [], previousGroup: null, dropped: [] };
    if (!drawsGrouped(this.grouping, blocks.length, previousGroups !== null)) {
      if (previousGroups === null) return flat;
      this.setGroups(null);
      return { ...flat, from: 0, to: blocks.length, dropped: previousGroups };
    }
    if (previousGroups !== null && at === oldEnd && at === newEnd) return flat;
    const newKey = () => this.nextGroupKey++;
    const replan =
      previousGroups === null
        ? replanBlockGroups([], 0, 0, blocks.map((b) => b.id), this.grouping!.size, newKey)
        : replanBlockGroups(previousGroups, at, oldEnd - at, blocks.slice(at, newEnd).map((b) => b.id), this.grouping!.size, newKey);
    const planned = replan.groups.slice(replan.first, replan.first + replan.planned);
    const before = replan.first > 0 ? replan.groups[replan.first - 1] : undefined;
    this.setGroups(replan.groups);
    return {
      from: replan.start,
      to: replan.start + planned.reduce((sum, group) => sum + group.ids.length, 0),
      groups: planned,
      previousGroup: before ? this.groupEls.get(before.key)! : null,
      dropped: previousGroups?.slice(replan.first, replan.first + replan.replaced) ?? [],
    };
  }

  /** Forgets a block that left the document; its element leaves the page unless its group element does. */
  private forget(id: string, goingGroups: ReadonlySet<HTMLElement>): void {
    this.cancelAnimationEnd(id);
    const element = this.elements.get(id);
    if (element?.parentElement && !goingGroups.has(element.parentElement)) element.remove();
    this.elements.delete(id);
    this.states.delete(id);
    this.drawn.delete(id);
  }

  private setGroups(groups: BlockGroup[] | null): void {
    this.groups = groups;
    this.groupIndexes = null;
    this.groupByKey = new Map(groups?.map((group) => [group.key, group]));
  }

  /**
   * Draws a new or changed block; with a place, into `parent` after `previous`,
   * else where its element stands (nothing for a block without one). Returns its element.
   */
  private drawBlock(
    block: Block,
    place: { parent: HTMLElement; previous: HTMLElement | null } | null,
    lookup: (id: string) => Block | undefined,
    isTopLevel: (id: string) => boolean,
    animations: Animation[],
  ): HTMLElement | undefined {
    const tag = blockElementTag(block);
    let element = this.elements.get(block.id);
    const isNew = element === undefined;
    if (isNew && place === null) return undefined;
    if (element === undefined || element.tagName.toLowerCase() !== tag) {
      const created = document.createElement(tag);
      // Its classes are set as it is filled, which a new element always is.
      created.setAttribute('data-block-id', block.id);
      element?.replaceWith(created);
      element = created;
      this.elements.set(block.id, created);
      this.drawn.delete(block.id);
    }

    const state = blockDisplayState(block, lookup);
    const members = state === 'collapsed' ? presentGroupMembers(block, isTopLevel) : 0;
    const last = this.drawn.get(block.id);
    if (last && last.state === state && last.members === members && sameDrawnBlock(last.block, block)) {
      // Same nodes as before; only the class order is settled as a rebuild would.
      if (state === 'collapsed') element.className = blockClassName(block, currentAnimations(element), state);
    } else {
      this.fill(element, block, state, members);
      this.drawn.set(block.id, { block, state, members });
    }

    if (place) this.place(place.parent, place.previous, element);

    const lastState = this.states.get(block.id);
    if (state !== 'hidden' && (isNew || lastState === 'hidden')) {
      animations.push(this.restartAnimation(block, element, ENTERING, ENTERING_MS, state));
    } else if (lastState !== undefined && lastState !== state && state !== 'hidden') {
      animations.push(this.restartAnimation(block, element, TRANSITION, TRANSITION_MS, state));
    }
    this.states.set(block.id, state);
    return element;
  }

  /** The element of the group with this key, made when it has none. */
  private groupElement(key: number, doc: Document): HTMLElement {
    let element = this.groupEls.get(key);
    if (element === undefined) {
      element = doc.createElement('div');
      element.className = GROUP_CLASS;
      this.groupEls.set(key, element);
      this.groupKeys.set(element, key);
    }
    return element;
  }

  /** Takes a group element that no group of the current plan uses off the page. */
  private dropGroup(element: HTMLElement): void {
    element.remove();
    this.heights.forget(element);
    this.groupEls.delete(this.groupKeys.get(element)!);
    this.groupKeys.delete(element);
  }

  private shownBlocks(group: BlockGroup): number {
    let shown = 0;
    for (const id of group.ids) if (this.states.get(id) !== 'hidden') shown++;
    return shown;
  }

  /** The end of a drawn block's text. */
  private endOf(id: string): DocPosition | undefined {
    const drawn = this.drawn.get(id);
    return drawn && { blockId: id, offset: blockLength(drawn.block) };
  }

  /**
   * The first and last group within half a window's height of the window's
   * view, found by their boxes (a skipped group's box is laid out, its blocks
   * are not); an empty span (first after last) when none is.
   */
  private groupsNearView(groups: readonly BlockGroup[]): [number, number] {
    const height = this.groupEls.get(groups[0].key)?.ownerDocument.defaultView?.innerHeight ?? 0;
    const box = (i: number) => this.groupEls.get(groups[i].key)!.getBoundingClientRect();
    const first = firstIndex(groups.length, (i) => box(i).bottom >= -height / 2);
    const end = firstIndex(groups.length, (i) => box(i).top > height * 1.5);
    return [first, end - 1];
  }

  /** Puts the element directly after `previous` (first in the container without one) unless it is there. */
  private place(container: HTMLElement, previous: HTMLElement | null, element: HTMLElement): void {
    if (previous ? previous.nextSibling === element : container.firstChild === element) return;
    if (previous) previous.after(element);
    else container.prepend(element);
  }

  private fill(element: HTMLElement, block: Block, state: BlockDisplayState, members: number): void {
    element.setAttribute('data-block-type', block.type);
    element.className = blockClassName(block, currentAnimations(element), state);
    element.replaceChildren();
    if (state === 'hidden') {
      element.setAttribute('contenteditable', 'false');
      element.style.display = 'none';
    } else if (state === 'collapsed') {
      element.setAttribute('contenteditable', 'false');
      element.style.display = '';
      element.appendChild(renderCollapsedLine(block, members, this.foldedSize));
    } else if (block.type === 'horizontal-rule') {
      element.setAttribute('contenteditable', 'false');
      element.style.display = '';
      element.appendChild(document.createElement('hr'));
    } else if (block.type === 'image') {
      element.setAttribute('contenteditable', 'false');
      element.style.display = '';
      element.appendChild(renderImageBlock(block));
    } else {
      element.removeAttribute('contenteditable');
      element.style.display = '';
      element.appendChild(block.type === 'todo-item' ? renderTodoRow(block) : renderBlockContent(block));
    }
  }

  /** Takes both animation classes off and cancels the block's pending animation end; the class goes on after one layout. */
  private restartAnimation(block: Block, element: HTMLElement, className: string, ms: number, state: BlockDisplayState): Animation {
    this.cancelAnimationEnd(block.id);
    if (currentAnimations(element).length > 0) element.className = blockClassName(block, [], state);
    return { id: block.id, element, className, ms };
  }

  private playAnimations(container: HTMLElement, animations: Animation[]): void {
    // One forced layout restarts every animation of this call and places the blocks for the view test.
    void container.offsetWidth;
    // Every block is measured before any class goes on, so the page lays out once.
    const inView = viewTest(container);
    const shown = animations.filter(({ element }) => inView(element));
    // One timer per animation class of this call ends them together: a note of
    // thousands of new blocks sets two timers, not thousands.
    const ends = new Map<string, AnimationEnd>();
    for (const { id, element, className, ms } of shown) {
      element.classList.add(className);
      let end = ends.get(className);
      if (end === undefined) {
        end = { className, elements: new Map() };
        ends.set(className, end);
        const batch = end;
        setTimeout(() => this.endAnimations(batch), ms);
      }
      end.elements.set(id, element);
      this.animationEnds.set(id, end);
    }
  }

  /**
   * Takes the animation class off the blocks of a batch that still wait for it
   * and still own their element, and drops their finished animations: a block
   * that has left the view keeps its style, so the class alone would leave them.
   */
  private endAnimations(end: AnimationEnd): void {
    for (const [id, element] of end.elements) {
      this.animationEnds.delete(id);
      if (this.elements.get(id) !== element) continue;
      element.classList.remove(end.className);
      for (const animation of element.getAnimations?.() ?? []) {
        if (animation instanceof CSSAnimation) animation.cancel();
      }
    }
  }

  private cancelAnimationEnd(id: string): void {
    this.animationEnds.get(id)?.elements.delete(id);
    this.animationEnds.delete(id);
  }
}

/**
 * The blocks a call places, `from` up to before `to` (all in `groups`, after
 * `previousGroup`, when grouped), and the groups of the last call that were replaced.
 */
interface Region {
  from: number;
  to: number;
  groups: BlockGroup[];
  previousGroup: HTMLElement | null;
  dropped: readonly BlockGroup[];
}

/**
 * Where two top-level block lists differ: old[at, oldEnd) became
 * blocks[at, newEnd); the blocks around that stretch are the very same objects.
 */
function changedStretch(old: readonly Block[], blocks: readonly Block[]): { at: number; oldEnd: number; newEnd: number } {
  let at = 0;
  let oldEnd = old.length;
  let newEnd = blocks.length;
  while (at < oldEnd && at < newEnd && old[at] === blocks[at]) at++;
  while (oldEnd > at && newEnd > at && old[oldEnd - 1] === blocks[newEnd - 1]) {
    oldEnd--;
    newEnd--;
  }
  return { at, oldEnd, newEnd };
}

/** Blocks whose animation class comes off together when one timer fires. */
interface AnimationEnd {
  className: string;
  elements: Map<string, HTMLElement>;
}

/** Whether the block carries folding attributes, so that its display state may depend on other blocks. */
function foldable(block: Block): boolean {
  return block.attrs.collapsed !== undefined || block.attrs.collapseGroupLeader !== undefined;
}

/**
 * Whether a block element is in the window's view now. A block of a group out
 * of view is not, and is not measured: the page would lay out its group.
 */
function viewTest(container: HTMLElement): (element: HTMLElement) => boolean {
  const height = container.ownerDocument.defaultView?.innerHeight ?? 0;
  const within = (element: Element) => {
    const rect = element.getBoundingClientRect();
    return rect.bottom >= 0 && rect.top <= height;
  };
  const groups = new Map<Element, boolean>();
  return (element) => {
    const parent = element.parentElement;
    if (parent !== null && parent !== container && parent.classList.contains(GROUP_CLASS)) {
      let shown = groups.get(parent);
      if (shown === undefined) groups.set(parent, (shown = within(parent)));
      if (!shown) return false;
    }
    return within(element);
  };
}

function currentAnimations(element: HTMLElement): string[] {
  return blockAnimationClasses.filter((c) => element.classList.contains(c));
}

/** The index of each block's group. */
function groupIndexesOf(groups: readonly BlockGroup[]): Map<string, number> {
  const indexes = new Map<string, number>();
  groups.forEach((group, index) => {
    for (const id of group.ids) indexes.set(id, index);
  });
  return indexes;
}

/** The first index below `count` where `holds` turns true, for a test that stays true once it is; `count` when it never is. */
function firstIndex(count: number, holds: (index: number) => boolean): number {
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (holds(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}
