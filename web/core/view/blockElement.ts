import type { Block } from '../model/types';
import { blockIndent, isListRow, isOrderedItem } from '../lists/listRules';
import { normalizeCalloutVariant } from '../plugins/callout';

// The element of one top-level block: its tag, its classes and its display state.

/** How a top-level block shows: hidden inside a folded group, folded to one line, or in full. */
export type BlockDisplayState = 'hidden' | 'collapsed' | 'expanded';

/** The two classes that play a block's animations. */
export const blockAnimationClasses = ['kov-block-entering', 'kov-state-transition'] as const;

/** The heading level as drawn: its numeric value, 0 or a non-number counting as 1, clamped to 1…6. */
export function headingLevel(block: Block): number {
  const level = Number(block.attrs.level);
  if (!Number.isFinite(level) || level === 0) return 1;
  return Math.min(6, Math.max(1, Math.trunc(level)));
}

/** The tag of a block's element: `h1`…`h6` for headings, `pre` for code, `blockquote`, else `div`. */
export function blockElementTag(block: Block): string {
  switch (block.type) {
    case 'heading':
      return `h${headingLevel(block)}`;
    case 'code':
      return 'pre';
    case 'blockquote':
      return 'blockquote';
    default:
      return 'div';
  }
}

/** The classes of a block's element, with the animation classes it has now and those of its display state. */
export function blockClassName(
  block: Block,
  animationClasses: readonly string[] = [],
  state: BlockDisplayState = 'expanded',
): string {
  const classes = ['kov-block', `kov-block-${block.type}`, 'kov-soft-transition'];
  if (block.type === 'todo-item') classes.push('kov-todo-item');
  if (block.type === 'list-item') classes.push('kov-list-item', isOrderedItem(block) ? 'kov-list-ordered' : 'kov-list-bullet');
  if (isListRow(block) && blockIndent(block) > 0) classes.push(`kov-indent-${blockIndent(block)}`);
  if (block.type === 'callout') classes.push('kov-callout', `kov-callout-${normalizeCalloutVariant(block.attrs.variant)}`);
  classes.push(...animationClasses);
  if (state === 'hidden') classes.push('kov-block-collapsed-hidden');
  if (state === 'collapsed') classes.push('kov-block-collapsed');
  return classes.join(' ');
}

/**
 * A block's display state: "hidden" when its group leader is a folded top-level
 * block, "collapsed" when it is folded itself, else "expanded".
 */
export function blockDisplayState(block: Block, topLevelBlock: (id: string) => Block | undefined): BlockDisplayState {
  const leaderId = block.attrs.collapseGroupLeader;
  if (typeof leaderId === 'string' && leaderId !== '' && topLevelBlock(leaderId)?.attrs.collapsed === true) return 'hidden';
  if (block.attrs.collapsed === true) return 'collapsed';
  return 'expanded';
}
