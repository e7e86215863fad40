import type { Editor } from '../editor/Editor';
import type { DocPosition, DocRange, EditorSelection } from '../model/types';
import { domPointFromPosition, positionFromDomPoint, type DomPoint } from './positionMapping';

/** The page's selection while it shows only a part of the Editor's (see `SelectionSync`). */
interface PartOnPage {
  anchor: DomPoint;
  focus: DomPoint;
  selection: EditorSelection;
}

/**
 * Keeps the page's text selection and the Editor's selection in step.
 * `ignoring` holds back the view's own selection change from coming back;
 * `composing` (set by the input handler) holds back page selection changes
 * while an input method composes.
 *
 * With `pagePart`, the page may be given only a part of the Editor's selection
 * (the part in view of a long note); that part then stands for the whole: read
 * back from the page it is the Editor's selection, a page selection extended
 * from its anchor keeps the Editor's anchor, and it follows the view as the
 * page scrolls.
 */
export class SelectionSync {
  ignoring = false;
  composing = false;
  private partOnPage: PartOnPage | null = null;
  private followQueued = false;
  private readonly onSelectionChange = () => this.syncToEditor();

  constructor(
    private readonly container: HTMLElement,
    private readonly editor: Pick<Editor, 'updateSelection' | 'selection'>,
    private readonly getBlockEls: () => ReadonlyMap<string, HTMLElement>,
    private readonly pagePart: (selection: EditorSelection) => DocRange = (selection) => selection,
  ) {
    container.ownerDocument.addEventListener('selectionchange', this.onSelectionChange);
    container.ownerDocument.addEventListener('scroll', this.onScroll, { capture: true, passive: true });
  }

  /** Whether the page shows only a part of the Editor's selection now. */
  get showsPart(): boolean {
    return this.partOnPage !== null;
  }

  /** Puts the Editor's selection (or the part of it to show) on the page, unless the page already has exactly it. */
  syncToPage(selection: EditorSelection): void {
    const blockEls = this.getBlockEls();
    const part = this.pagePart(selection);
    const anchor = domPointFromPosition(blockEls, part.anchor);
    const focus = domPointFromPosition(blockEls, part.head);
    const page = this.container.ownerDocument.getSelection();
    const cut = !samePosition(part.anchor, selection.anchor) || !samePosition(part.head, selection.head);
    this.partOnPage = cut && anchor && focus ? { anchor, focus, selection } : null;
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

  /**
   * The document range of a page range from `anchor` to `focus`: the part of
   * the Editor's selection on the page stands for all of it (either way round),
   * and a range from its anchor keeps the Editor's anchor.
   */
  rangeOf(anchor: DomPoint, focus: DomPoint): DocRange | undefined {
    const part = this.partOnPage;
    if (part !== null && !sameSpot(anchor, focus)) {
      const { selection } = part;
      if (sameSpot(anchor, part.anchor) && sameSpot(focus, part.focus)) return { anchor: selection.anchor, head: selection.head };
      if (sameSpot(anchor, part.focus) && sameSpot(focus, part.anchor)) return { anchor: selection.head, head: selection.anchor };
      if (sameSpot(anchor, part.anchor)) {
        const head = this.positionOf(focus);
        return head && { anchor: selection.anchor, head };
      }
    }
    const start = this.positionOf(anchor);
    const end = this.positionOf(focus);
    return start && end ? { anchor: start, head: end } : undefined;
  }

  /** Reads the page selection into the Editor when it lies in the container. */
  syncToEditor(): void {
    if (this.ignoring || this.composing) return;
    const page = this.container.ownerDocument.getSelection();
    if (!page || page.rangeCount === 0 || !page.anchorNode || !page.focusNode || !this.container.contains(page.anchorNode)) return;
    const range = this.rangeOf({ node: page.anchorNode, offset: page.anchorOffset }, { node: page.focusNode, offset: page.focusOffset });
    if (!range) return;
    const { anchor, head } = range;
    const current = this.editor.selection;
    if (samePosition(current.anchor, anchor) && samePosition(current.head, head) && current.isCollapsed === page.isCollapsed) return;
    this.editor.updateSelection({ anchor, head, isCollapsed: page.isCollapsed });
  }

  /** Stops listening to the page. */
  destroy(): void {
    this.partOnPage = null;
    this.container.ownerDocument.removeEventListener('selectionchange', this.onSelectionChange);
    this.container.ownerDocument.removeEventListener('scroll', this.onScroll, { capture: true });
  }

  private positionOf(point: DomPoint): DocPosition | undefined {
    return positionFromDomPoint(this.container, this.getBlockEls(), point.node, point.offset);
  }

  /** While the page shows a part of the selection, the part follows the view once per frame of scrolling. */
  private readonly onScroll = () => {
    if (this.partOnPage === null || this.followQueued) return;
    this.followQueued = true;
    requestAnimationFrame(() => {
      this.followQueued = false;
      if (this.partOnPage !== null && !this.composing) this.syncToPage(this.editor.selection);
    });
  };
}

function samePosition(a: DocPosition, b: DocPosition): boolean {
  return a.blockId === b.blockId && a.offset === b.offset;
}

function sameSpot(a: DomPoint, b: DomPoint): boolean {
  return a.node === b.node && a.offset === b.offset;
}
