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
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  private readonly drawn = new Map<string, Drawn>();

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
    const topLevel = new Map<string, Block>();
    for (const block of doc.blocks) topLevel.set(block.id, block);

    for (const [id, element] of this.elements) {
      if (topLevel.has(id)) continue;
      this.cancelTimer(id);
      element.remove();
      this.elements.delete(id);
      this.states.delete(id);
      this.drawn.delete(id);
    }

    const animations: Array<{ id: string; element: HTMLElement; className: string; ms: number }> = [];
    const lookup = (id: string) => topLevel.get(id);
    const isTopLevel = (id: string) => topLevel.has(id);
    let previous: HTMLElement | null = null;

    for (const block of doc.blocks) {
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
      const drawn = this.drawn.get(block.id);
      if (drawn && drawn.state === state && drawn.members === members && sameDrawnBlock(drawn.block, block)) {
        // Same nodes as before; only the class order is settled as a rebuild would.
        if (state === 'collapsed') element.className = blockClassName(block, currentAnimations(element), state);
      } else {
        this.fill(element, block, state, members);
        this.drawn.set(block.id, { block, state, members });
      }

      const inPlace = previous ? previous.nextSibling === element : container.firstChild === element;
      if (!inPlace) {
        if (previous) previous.after(element);
        else container.prepend(element);
      }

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

  /** Takes both animation classes off and cancels the block's pending timer; the class goes on after one layout. */
  private restartAnimation(block: Block, element: HTMLElement, className: string, ms: number, state: BlockDisplayState) {
    this.cancelTimer(block.id);
    element.className = blockClassName(block, [], state);
    return { id: block.id, element, className, ms };
  }

  private playAnimations(
    container: HTMLElement,
    animations: Array<{ id: string; element: HTMLElement; className: string; ms: number }>,
  ): void {
    // One forced layout restarts every animation of this call.
    void container.offsetWidth;
    for (const { id, element, className, ms } of animations) {
      element.classList.add(className);
      const timer = setTimeout(() => {
        this.timers.delete(id);
        if (this.elements.get(id) === element) element.classList.remove(className);
      }, ms);
      this.timers.set(id, timer);
    }
  }

  private cancelTimer(id: string): void {
    const timer = this.timers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    this.timers.delete(id);
  }
}

function currentAnimations(element: HTMLElement): string[] {
  return blockAnimationClasses.filter((c) => element.classList.contains(c));
}
