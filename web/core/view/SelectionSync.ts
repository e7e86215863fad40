import type { Editor } from '../editor/Editor';
import type { DocPosition, EditorSelection } from '../model/types';
import { domPointFromPosition, positionFromDomPoint } from './positionMapping';

/**
 * Keeps the page's text selection and the Editor's selection in step.
 * `ignoring` holds back the view's own selection change from coming back;
 * `composing` (set by the input handler) holds back page selection changes
 * while an input method composes.
 */
export class SelectionSync {
  ignoring = false;
  composing = false;
  private readonly onSelectionChange = () => this.syncToEditor();

  constructor(
    private readonly container: HTMLElement,
    private readonly editor: Pick<Editor, 'updateSelection' | 'selection'>,
    private readonly getBlockEls: () => ReadonlyMap<string, HTMLElement>,
  ) {
    container.ownerDocument.addEventListener('selectionchange', this.onSelectionChange);
  }

  /** Puts the Editor's selection on the page, unless the page already has exactly it. */
  syncToPage(selection: EditorSelection): void {
    const blockEls = this.getBlockEls();
    const anchor = domPointFromPosition(blockEls, selection.anchor);
    const focus = domPointFromPosition(blockEls, selection.head);
    const page = this.container.ownerDocument.getSelection();
    if (!anchor || !focus || !page) return;
    if (
      page.anchorNode === anchor.node &&
      page.anchorOffset === anchor.offset &&
      page.focusNode === focus.node &&
      page.focusOffset === focus.offset
    ) {
      return;
    }
    this.ignoring = true;
    try {
      page.setBaseAndExtent(anchor.node, anchor.offset, focus.node, focus.offset);
    } catch {
      // The page refuses some positions (for example inside a node being removed); the next render tries again.
    }
    queueMicrotask(() => {
      this.ignoring = false;
    });
  }

  /** Reads the page selection into the Editor when it lies in the container. */
  syncToEditor(): void {
    if (this.ignoring || this.composing) return;
    const page = this.container.ownerDocument.getSelection();
    if (!page || page.rangeCount === 0 || !page.anchorNode || !this.container.contains(page.anchorNode)) return;
    const blockEls = this.getBlockEls();
    const anchor = positionFromDomPoint(this.container, blockEls, page.anchorNode, page.anchorOffset);
    const head = page.focusNode && positionFromDomPoint(this.container, blockEls, page.focusNode, page.focusOffset);
    if (!anchor || !head) return;
    const current = this.editor.selection;
    if (samePosition(current.anchor, anchor) && samePosition(current.head, head) && current.isCollapsed === page.isCollapsed) return;
    this.editor.updateSelection({ anchor, head, isCollapsed: page.isCollapsed });
  }

  /** Stops listening to the page. */
  destroy(): void {
    this.container.ownerDocument.removeEventListener('selectionchange', this.onSelectionChange);
  }
}

function samePosition(a: DocPosition, b: DocPosition): boolean {
  return a.blockId === b.blockId && a.offset === b.offset;
}
