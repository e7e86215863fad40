import type { Block } from '../model/types';

// What makes a block a list row, how deep it sits and what number it shows.

/** The deepest nesting of list and checklist items. */
export const maxIndent = 6;

/** List and checklist items: the blocks that Tab nests and that carry an `indent`. */
export function isListRow(block: Block): boolean {
  return block.type === 'list-item' || block.type === 'todo-item';
}

/** A row's nesting as drawn: its numeric `indent`, anything else counting as 0, clamped to 0…6. */
export function blockIndent(block: Block): number {
  const indent = Number(block.attrs.indent);
  if (!Number.isFinite(indent)) return 0;
  return Math.min(maxIndent, Math.max(0, Math.trunc(indent)));
}

/** Whether a list item is numbered ("ordered"); any other `listType` is a bullet. */
export function isOrderedItem(block: Block): boolean {
  return block.type === 'list-item' && block.attrs.listType === 'ordered';
}

/**
 * The number of each ordered item of `blocks`, by index (0 for every other
 * block): consecutive ordered items at one indent count 1, 2, 3…; deeper rows
 * between them do not break the count, a bullet or a shallower row at their
 * indent does, and any block that is not a list row ends every count.
 */
export function listNumbers(blocks: readonly Block[], from = 0, to = blocks.length): number[] {
  const numbers: number[] = new Array(to - from).fill(0);
  const counts: number[] = new Array(maxIndent + 1).fill(0);
  for (let i = from; i < to; i++) {
    const block = blocks[i];
    if (!isListRow(block)) {
      counts.fill(0);
      continue;
    }
    const indent = blockIndent(block);
    for (let deeper = indent + 1; deeper <= maxIndent; deeper++) counts[deeper] = 0;
    if (isOrderedItem(block)) numbers[i - from] = ++counts[indent];
    else counts[indent] = 0;
  }
  return numbers;
}
