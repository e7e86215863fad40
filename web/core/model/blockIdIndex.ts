import type { Block } from './types';

/**
 * The ids of the last top-level block list it was given, with how many times
 * each occurs and how many top-level blocks failed their own checks. A new list
 * is compared with the last one by block identity, so only the blocks that
 * changed between two document versions are visited.
 */
export class BlockIdIndex {
  private blocks: Block[] | undefined;
  private readonly counts = new Map<string, number>();
  private duplicateIds = 0;
  private unclean = 0;

  constructor(private readonly isClean: (block: Block) => boolean) {}

  /** Ids that occur more than once in the last list. */
  get duplicates(): number {
    return this.duplicateIds;
  }

  /** Top-level blocks of the last list whose subtree has problems of its own. */
  get uncleanBlocks(): number {
    return this.unclean;
  }

  has(blockId: string): boolean {
    return this.counts.has(blockId);
  }

  /** Moves the index to a new top-level block list. */
  update(blocks: Block[]): void {
    const old = this.blocks ?? [];
    const shared = Math.min(old.length, blocks.length);
    let prefix = 0;
    while (prefix < shared && old[prefix] === blocks[prefix]) prefix++;
    let suffix = 0;
    while (suffix < shared - prefix && old[old.length - 1 - suffix] === blocks[blocks.length - 1 - suffix]) suffix++;
    for (let i = prefix; i < old.length - suffix; i++) this.account(old[i], -1);
    for (let i = prefix; i < blocks.length - suffix; i++) this.account(blocks[i], 1);
    // A copy, so that a list changed in place is still compared with what was counted.
    this.blocks = blocks.slice();
  }

  private account(block: Block, delta: 1 | -1): void {
    if (!this.isClean(block)) this.unclean += delta;
    this.countIds(block, delta);
  }

  private countIds(block: Block, delta: 1 | -1): void {
    const before = this.counts.get(block.id) ?? 0;
    const after = before + delta;
    if (after === 0) this.counts.delete(block.id);
    else this.counts.set(block.id, after);
    if (before <= 1 && after > 1) this.duplicateIds++;
    if (before > 1 && after <= 1) this.duplicateIds--;
    for (const child of block.children) this.countIds(child, delta);
  }
}
