import type { Editor } from '../editor/Editor';
import type { HighlightPreviewOverlay } from './HighlightPreviewOverlay';

type PointerEditor = Pick<Editor, 'toolMode' | 'pointerDown' | 'pointerMove' | 'pointerUp' | 'cancelGesture' | 'getGesturePreview'>;

/**
 * Feeds the editable element's pointer input to the Editor's gestures while
 * the highlight tool is on, redrawing the preview as the stroke moves. A
 * cancelled pointer (the page took it over) drops the stroke and its preview.
 * Returns the function that removes the listeners.
 */
export function attachHighlightPointer(element: HTMLElement, editor: PointerEditor, overlay: HighlightPreviewOverlay): () => void {
  const active = () => editor.toolMode === 'highlight';
  const point = (event: PointerEvent) => ({ x: event.clientX, y: event.clientY });

  const down = (event: PointerEvent) => {
    if (!active()) return;
    event.preventDefault();
    try {
      element.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is already gone cannot be captured; the stroke still starts.
    }
    editor.pointerDown(point(event));
  };
  const move = (event: PointerEvent) => {
    if (!active()) return;
    editor.pointerMove(point(event));
    const preview = editor.getGesturePreview();
    if (preview) overlay.draw(preview.range.anchor, preview.range.head, preview.attributes.color);
  };
  const up = (event: PointerEvent) => {
    overlay.clear();
    if (active()) editor.pointerUp(point(event));
  };
  const cancel = () => {
    overlay.clear();
    if (active()) editor.cancelGesture();
  };

  element.addEventListener('pointerdown', down);
  element.addEventListener('pointermove', move);
  element.addEventListener('pointerup', up);
  element.addEventListener('pointercancel', cancel);
  return () => {
    element.removeEventListener('pointerdown', down);
    element.removeEventListener('pointermove', move);
    element.removeEventListener('pointerup', up);
    element.removeEventListener('pointercancel', cancel);
  };
}
