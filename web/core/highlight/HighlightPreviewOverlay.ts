import type { DocPosition } from '../model/types';
import { highlightFillSoft } from './colors';

const PREVIEW_CLASS = 'kov-hl-preview';

/**
 * The preview of a stroke within one block: soft rectangles over the text
 * between its ends, laid on the editable element (which is their positioned
 * parent). A stroke across blocks has no preview.
 */
export class HighlightPreviewOverlay {
  constructor(
    private readonly container: HTMLElement,
    private readonly getBlockEls: () => ReadonlyMap<string, HTMLElement>,
  ) {}

  /** Replaces the rectangles by those of the text from `anchor` to `head` in `color` ("eraser": grey, dashed). */
  draw(anchor: DocPosition, head: DocPosition, color: string): void {
    this.clear();
    if (anchor.blockId !== head.blockId) return;
    const element = this.getBlockEls().get(anchor.blockId);
    const lo = Math.min(anchor.offset, head.offset);
    const hi = Math.max(anchor.offset, head.offset);
    if (!element || lo === hi) return;

    const doc = this.container.ownerDocument;
    const rects: DOMRect[] = [];
    const walker = doc.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    let k = 0;
    for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
      const n = node.length;
      if (k + n > lo && k < hi) {
        const range = doc.createRange();
        range.setStart(node, Math.max(0, lo - k));
        range.setEnd(node, Math.min(n, hi - k));
        rects.push(...range.getClientRects());
      }
      k += n;
    }

    const box = this.container.getBoundingClientRect();
    const eraser = color === 'eraser';
    for (const rect of rects) {
      const div = doc.createElement('div');
      div.className = PREVIEW_CLASS;
      const style = div.style;
      style.position = 'absolute';
      style.pointerEvents = 'none';
      style.zIndex = '1';
      style.borderRadius = '2px';
      style.background = eraser ? 'rgba(0,0,0,0.06)' : highlightFillSoft(color);
      if (eraser) style.border = '1.5px dashed rgba(0,0,0,0.25)';
      style.left = `${rect.left - box.left + this.container.scrollLeft}px`;
      style.top = `${rect.top - box.top + this.container.scrollTop}px`;
      style.width = `${rect.width}px`;
      style.height = `${rect.height}px`;
      this.container.appendChild(div);
    }
  }

  /** Removes every preview rectangle. */
  clear(): void {
    for (const div of this.container.querySelectorAll(`.${PREVIEW_CLASS}`)) div.remove();
  }
}
