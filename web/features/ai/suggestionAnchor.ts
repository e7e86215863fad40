/** A rectangle in viewport coordinates. */
export interface AnchorRect {
  top: number;
  left: number;
  width: number;
  height: number;
}

function plain(rect: DOMRect): AnchorRect {
  return { top: rect.top, left: rect.left, width: rect.width, height: rect.height };
}

/**
 * Where a suggestion card is placed: the first range of the page selection
 * when it measures anything, else the editor's editable element (or the first
 * editable element of the page); null when there is none.
 */
export function findSuggestionAnchor(doc: Document = document): AnchorRect | null {
  const selection = doc.getSelection();
  if (selection && selection.rangeCount > 0) {
    const range = selection.getRangeAt(0);
    if (typeof range.getBoundingClientRect === 'function') {
      const rect = range.getBoundingClientRect();
      if (rect.width > 0 || rect.height > 0) return plain(rect);
    }
  }
  const editable = doc.querySelector('[data-kov-editable="true"]') ?? doc.querySelector('[contenteditable="true"]');
  return editable ? plain(editable.getBoundingClientRect()) : null;
}
