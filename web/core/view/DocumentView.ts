import type { Block, NoteDocument } from '../model/types';
import {
  blockAnimationClasses,
  blockClassName,
  blockDisplayState,
  blockElementTag,
  type BlockDisplayState,
} from './blockElement';
import { presentGroupMembers, renderCollapsedLine } from './collapsedLine';
import { renderBlockContent } from './renderBlockContent';
import { sameDrawnBlock } from './sameBlock';
import { renderTodoRow } from './todoRow';

const ENTERING = 'kov-block-entering';
const TRANSITION = 'kov-state-transition';
const ENTERING_MS = 420;
const TRANSITION_MS = 260;

/** What a block element shows now: the block value, its display state and its group badge. */
interface Drawn {
  block: Block;
  state: BlockDisplayState;
  members: number;
}

/**
 * Draws the top-level blocks of a document into the editable element. Every
 * block is one element kept by block id; an element's inside is rebuilt only
 * when its block's value or display state changed since the last call, which
 * gives the same page as rebuilding every block each time.
 */
export class DocumentView {
  private readonly elements = new Map<string, HTMLElement>();
  private readonly states = new Map<string, BlockDisplayState>();
  /** The pending end of each block's animation, by block id. */
  private readonly animationEnds = new Map<string, AnimationEnd>();
  private readonly drawn = new Map<string, Drawn>();
  /** The top-level block ids of the last call, in order. */
  private drawnIds: string[] = [];

  /** The element of each drawn block, by block id (the view's own map). */
  getBlockEls(): Map<string, HTMLElement> {
    return this.elements;
  }

  /**
   * Makes the next `syncDom` rebuild these blocks (all blocks when none are
   * named), for when something other than the view has changed their nodes.
   */
  invalidate(blockIds?: Iterable<string>): void {
    if (blockIds === undefined) this.drawn.clear();
    else for (const id of blockIds) this.drawn.delete(id);
  }

  /** Brings the container in line with the document's top-level blocks. */
  syncDom(container: HTMLElement, doc: NoteDocument): void {
    const blocks = doc.blocks;
    let topLevel: Map<string, Block> | undefined;
    const index = () => (topLevel ??= new Map(blocks.map((b) => [b.id, b])));
    const lookup = (id: string) => index().get(id);
    const isTopLevel = (id: string) => index().has(id);

    if (!this.sameIdsAsDrawn(blocks)) {
      for (const [id, element] of this.elements) {
        if (isTopLevel(id)) continue;
        this.cancelAnimationEnd(id);
        element.remove();
        this.elements.delete(id);
        this.states.delete(id);
        this.drawn.delete(id);
      }
      this.drawnIds = blocks.map((b) => b.id);
    }

    const animations: Array<{ id: string; element: HTMLElement; className: string; ms: number }> = [];
    let previous: HTMLElement | null = null;

    for (const block of blocks) {
      const drawn = this.drawn.get(block.id);
      if (drawn && drawn.block === block && !foldable(block)) {
        // The very block drawn last time, shown in full whatever the others do: only its place is checked.
        const element = this.elements.get(block.id)!;
        this.place(container, previous, element);
        previous = element;
        continue;
      }

      const tag = blockElementTag(block);
      let element = this.elements.get(block.id);
      const isNew = element === undefined;
      if (element === undefined || element.tagName.toLowerCase() !== tag) {
        const created = document.createElement(tag);
        created.setAttribute('data-block-id', block.id);
        created.className = blockClassName(block);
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

      this.place(container, previous, element);

      const lastState = this.states.get(block.id);
      if (state !== 'hidden' && (isNew || lastState === 'hidden')) {
        animations.push(this.restartAnimation(block, element, ENTERING, ENTERING_MS, state));
      } else if (lastState !== undefined && lastState !== state && state !== 'hidden') {
        animations.push(this.restartAnimation(block, element, TRANSITION, TRANSITION_MS, state));
      }
      this.states.set(block.id, state);
      previous = element;
    }

    if (animations.length > 0) this.playAnimations(container, animations);
  }

  /** Puts the element directly after `previous` (first in the container without one) unless it is there. */
  private place(container: HTMLElement, previous: HTMLElement | null, element: HTMLElement): void {
    if (previous ? previous.nextSibling === element : container.firstChild === element) return;
    if (previous) previous.after(element);
    else container.prepend(element);
  }

  /** True when the blocks have the ids drawn last time, in the same order. */
  private sameIdsAsDrawn(blocks: readonly Block[]): boolean {
    const ids = this.drawnIds;
    if (ids.length !== blocks.length) return false;
    for (let i = 0; i < ids.length; i++) if (ids[i] !== blocks[i].id) return false;
    return true;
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
      element.appendChild(renderCollapsedLine(block, members));
    } else {
      element.removeAttribute('contenteditable');
      element.style.display = '';
      element.appendChild(block.type === 'todo-item' ? renderTodoRow(block) : renderBlockContent(block));
    }
  }

  /** Takes both animation classes off and cancels the block's pending animation end; the class goes on after one layout. */
  private restartAnimation(block: Block, element: HTMLElement, className: string, ms: number, state: BlockDisplayState) {
    this.cancelAnimationEnd(block.id);
    element.className = blockClassName(block, [], state);
    return { id: block.id, element, className, ms };
  }

  private playAnimations(
    container: HTMLElement,
    animations: Array<{ id: string; element: HTMLElement; className: string; ms: number }>,
  ): void {
    // One forced layout restarts every animation of this call.
    void container.offsetWidth;
    // One timer per animation class of this call ends them together: a note of
    // thousands of new blocks sets two timers, not thousands.
    const ends = new Map<string, AnimationEnd>();
    for (const { id, element, className, ms } of animations) {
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

  /** Takes the animation class off the blocks of a batch that still wait for it and still own their element. */
  private endAnimations(end: AnimationEnd): void {
    for (const [id, element] of end.elements) {
      this.animationEnds.delete(id);
      if (this.elements.get(id) === element) element.classList.remove(end.className);
    }
  }

  private cancelAnimationEnd(id: string): void {
    this.animationEnds.get(id)?.elements.delete(id);
    this.animationEnds.delete(id);
  }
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

function currentAnimations(element: HTMLElement): string[] {
  return blockAnimationClasses.filter((c) => element.classList.contains(c));
}
