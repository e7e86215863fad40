import type { Block } from '../model/types';
import { blocksFromHtml } from './html';
import { blocksFromPlainText } from './plainText';
import { kovBlocksType, readKovBlocks } from './slice';

/** What a paste brings: blocks, or plain text to go in as it is (into code), or nothing. */
export type ClipboardContent = { kind: 'blocks'; blocks: Block[] } | { kind: 'text'; text: string } | { kind: 'none' };

/**
 * Reads a paste: Kov blocks of our own clipboard type as they were copied,
 * else HTML by its structure, else plain text one block per line. `raw` asks
 * for the plain text as it is (a paste into code). Files are not read here.
 */
export function clipboardBlocks(data: Pick<DataTransfer, 'getData' | 'types'>, raw = false): ClipboardContent {
  const plain = data.getData('text/plain');
  if (raw) return plain ? { kind: 'text', text: plain } : { kind: 'none' };
  const kov = data.types.includes(kovBlocksType) ? readKovBlocks(data.getData(kovBlocksType)) : undefined;
  if (kov) return { kind: 'blocks', blocks: kov };
  const html = data.types.includes('text/html') ? data.getData('text/html') : '';
  if (html) {
    const blocks = blocksFromHtml(html);
    if (blocks.length > 0) return { kind: 'blocks', blocks };
  }
  if (!plain) return { kind: 'none' };
  return { kind: 'blocks', blocks: blocksFromPlainText(plain) };
}
