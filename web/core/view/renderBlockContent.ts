import type { Block } from '../model/types';
import { renderSegment } from './renderSegment';
import { blockSegments } from './segments';

/** The inline rendering of a block: one line break for an empty block, else one node per segment. */
export function renderBlockContent(block: Block): DocumentFragment {
  const fragment = document.createDocumentFragment();
  if (block.content.length === 1 && block.content[0].text === '') {
    fragment.appendChild(document.createElement('br'));
    return fragment;
  }
  for (const segment of blockSegments(block)) {
    fragment.appendChild(renderSegment(segment.text, segment.marks, segment.color, segment.entityLink));
  }
  return fragment;
}
