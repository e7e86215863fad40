import type { DocPosition } from '../model/types';

// Mapping between page positions (node and offset) and document positions.

/** A page position: a node and an offset in it. */
export interface DomPoint {
  node: Node;
  offset: number;
}

function textNodesUnder(root: Node): Text[] {
  const walker = root.ownerDocument!.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node as Text);
  return nodes;
}

function textLength(root: Node): number {
  let length = 0;
  for (const node of textNodesUnder(root)) length += node.length;
  return length;
}

/**
 * The page position of a document position: within the block's text nodes
 * (a checklist item's text part), the end of the earlier node at a boundary.
 */
export function domPointFromPosition(blockEls: ReadonlyMap<string, HTMLElement>, position: DocPosition): DomPoint | undefined {
  const element = blockEls.get(position.blockId);
  if (!element) return undefined;
  const root = element.querySelector('.kov-todo-content') ?? element;
  let remaining = position.offset;
  for (const node of textNodesUnder(root)) {
    if (node.length >= remaining) return { node, offset: remaining };
    remaining -= node.length;
  }
  if (root.firstChild) return { node: root.firstChild, offset: 0 };
  if (element.firstChild) return { node: element.firstChild, offset: 0 };
  return undefined;
}

/**
 * The position at a boundary between the children of an element that holds
 * blocks (the container, or a group of blocks in it): the start of the block at
 * that child, or, past the last child, the end of the last block.
 */
function positionBetweenBlocks(
  parent: Node,
  blockEls: ReadonlyMap<string, HTMLElement>,
  offset: number,
): DocPosition | undefined {
  const children = parent.childNodes;
  if (children.length === 0) return undefined;
  const atEnd = offset >= children.length;
  const child = children[Math.min(offset, children.length - 1)];
  if (!(child instanceof Element)) return undefined;
  let found: Element | null = child;
  if (!child.hasAttribute('data-block-id')) {
    const inside = child.querySelectorAll('[data-block-id]');
    found = inside.length === 0 ? null : inside[atEnd ? inside.length - 1 : 0];
  }
  const blockId = found?.getAttribute('data-block-id');
  if (!found || !blockId) return undefined;
  return { blockId, offset: atEnd ? textLength(blockEls.get(blockId) ?? found) : 0 };
}

/** The document position of a page position inside the container, or nothing when no block holds it. */
export function positionFromDomPoint(
  container: Node,
  blockEls: ReadonlyMap<string, HTMLElement>,
  node: Node,
  offset: number,
): DocPosition | undefined {
  if (node === container) return positionBetweenBlocks(container, blockEls, offset);

  let current: Node | null = node.nodeType === Node.TEXT_NODE ? node.parentNode : node;
  let blockId: string | null = null;
  while (current && current !== container) {
    if (current instanceof Element && current.hasAttribute('data-block-id')) {
      blockId = current.getAttribute('data-block-id');
      break;
    }
    current = current.parentNode;
  }
  if (blockId === null) {
    // A point between the blocks of a group.
    return current === container && node instanceof Element ? positionBetweenBlocks(node, blockEls, offset) : undefined;
  }
  const element = blockEls.get(blockId);
  if (!element) return undefined;

  if (node.nodeType === Node.TEXT_NODE) {
    let sum = 0;
    for (const text of textNodesUnder(element)) {
      if (text === node) return { blockId, offset: sum + offset };
      sum += text.length;
    }
    return { blockId, offset: sum };
  }
  try {
    const range = element.ownerDocument.createRange();
    range.setStart(element, 0);
    range.setEnd(node, Math.min(offset, node.childNodes.length));
    return { blockId, offset: range.toString().length };
  } catch {
    return { blockId, offset: 0 };
  }
}

interface CaretPositionLike {
  offsetNode: Node;
  offset: number;
}

type CaretDocument = Document & {
  caretRangeFromPoint?: (x: number, y: number) => Range | null;
  caretPositionFromPoint?: (x: number, y: number) => CaretPositionLike | null;
};

/** The document position under a viewport point, found with the page's caret lookup. */
export function positionFromPoint(
  container: HTMLElement,
  blockEls: ReadonlyMap<string, HTMLElement>,
  x: number,
  y: number,
): DocPosition | undefined {
  const doc = container.ownerDocument as CaretDocument;
  let point: DomPoint | undefined;
  if (typeof doc.caretRangeFromPoint === 'function') {
    const range = doc.caretRangeFromPoint(x, y);
    if (range) point = { node: range.startContainer, offset: range.startOffset };
  } else if (typeof doc.caretPositionFromPoint === 'function') {
    const caret = doc.caretPositionFromPoint(x, y);
    if (caret) point = { node: caret.offsetNode, offset: caret.offset };
  }
  return point ? positionFromDomPoint(container, blockEls, point.node, point.offset) : undefined;
}
