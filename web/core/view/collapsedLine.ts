import type { Block } from '../model/types';

/** The ids of a folded group's members that are still top-level blocks. */
export function presentGroupMembers(block: Block, isTopLevel: (id: string) => boolean): number {
  const ids = block.attrs.collapseGroupIds;
  if (!Array.isArray(ids)) return 0;
  return ids.filter((id) => typeof id === 'string' && isTopLevel(id)).length;
}

/** The size of a folded group in the engine's own words: "3 blocks". */
export const englishFoldedSize = (blocks: number): string => `${blocks} blocks`;

/**
 * The one line of a folded block: "▸", its summary ("…" when empty), and the
 * group's size, counting the folded block, in `sizeText`'s words when it has members.
 */
export function renderCollapsedLine(block: Block, presentMembers: number, sizeText: (blocks: number) => string = englishFoldedSize): HTMLSpanElement {
  const wrapper = document.createElement('span');
  wrapper.className = 'kov-collapsed-wrapper';
  const icon = document.createElement('span');
  icon.className = 'kov-collapsed-icon';
  icon.textContent = '▸';
  const text = document.createElement('span');
  text.className = 'kov-collapsed-text';
  const summary = block.attrs.summary;
  text.textContent = typeof summary === 'string' && summary !== '' ? summary : '…';
  wrapper.append(icon, text);
  if (presentMembers > 0) {
    const badge = document.createElement('span');
    badge.className = 'kov-collapsed-badge';
    badge.textContent = sizeText(presentMembers + 1);
    wrapper.appendChild(badge);
  }
  return wrapper;
}
