import type { Block } from '../model/types';
import { renderSegment } from './renderSegment';
import { blockSegments } from './segments';

/**
 * The inline rendering of a block: one line break for an empty block, else one
 * node per segment, and a line break after text that ends with a line feed, so
 * that its empty last line shows.
 */
export function renderBlockContent(block: Block): DocumentFragment {
  const fragment = document.createDocumentFragment();
  if (block.content.length === 1 && block.content[0].text === '') {
    fragment.appendChild(document.createElement('br'));
    return fragment;
  }
  for (const segment of blockSegments(block)) {
    fragment.appendChild(renderSegment(segment.text, segment.marks, segment.color, segment.entityLink));
  }
  const last = block.content[block.content.length - 1];
  if (last?.text.endsWith('\n')) fragment.appendChild(document.createElement('br'));
  return fragment;
}
