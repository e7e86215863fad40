import { kovBlocksType, kovClipboardText, sliceOfRange } from '../clipboard/slice';
import { blocksInSelection, orderedEnds, typingMarks } from '../commands/selection';
import type { Editor } from '../editor/Editor';
import type { EditorStateBinding } from '../editor/EditorStateBinding';
import { editableHitTest } from '../highlight/hitTest';
import { attachHighlightPointer } from '../highlight/highlightPointer';
import { HighlightPreviewOverlay } from '../highlight/HighlightPreviewOverlay';
import { InputHandler } from '../input/InputHandler';
import { NoteLinkTrigger, type NoteCreator } from '../input/NoteLinkTrigger';
import type { Mark } from '../model/types';
import type { NoteResolver } from '../plugins/note-link';
import { DocumentView } from './DocumentView';
import { handleEditableClick } from './editableClicks';
import { selectionClipboard } from './selectionClipboard';
import { SelectionSync } from './SelectionSync';

/** What the surface adds to an Editor when it mounts it on an element. */
export interface EditorViewOptions {
  /**
   * The editor state binding of this Editor: typed and pasted text carries its
   * stored marks and the shortcuts toggle through it. Without one, text takes
   * the marks at the selection and the shortcuts send the `toggleMark` command.
   */
  binding?: Pick<EditorStateBinding, 'storedMarksAPI' | 'toggleMark'>;
  /** The note search behind "[["; without it the trigger never opens. */
  noteSearch?: NoteResolver;
  /** Called with the note id when a note link is clicked. */
  onNoteNavigate?: (noteId: string) => void;
  /** Creates a note for the "[[" list's "create" row; without it the row is not offered. */
  createNote?: NoteCreator;
  /** The size of a folded group, counting the folded block ("3 blocks" by default). */
  foldedSize?: (blocks: number) => string;
}

/** A mounted editor surface and its parts. */
export interface MountedEditorView {
  view: DocumentView;
  selectionSync: SelectionSync;
  inputHandler: InputHandler;
  trigger: NoteLinkTrigger;
  overlay: HighlightPreviewOverlay;
  /** Draws the current document and puts the selection on the page now. */
  render(): void;
  /** Removes every listener and the hit test; the element keeps its last drawing. */
  destroy(): void;
}

/**
 * Mounts an Editor on an editable element: draws the document before the next
 * paint after each change, keeps the selections in step, turns input and
 * clicks into commands, and runs the highlight tool's pointer strokes.
 */
export function mountEditorView(element: HTMLElement, editor: Editor, options: EditorViewOptions = {}): MountedEditorView {
  return mountDocumentView(new DocumentView({ foldedSize: options.foldedSize }), element, editor, options);
}

/** `mountEditorView` with a document view of the caller's making (for example one that never groups blocks). */
export function mountDocumentView(
  view: DocumentView,
  element: HTMLElement,
  editor: Editor,
  options: EditorViewOptions = {},
): MountedEditorView {
  const getBlockEls = () => view.getBlockEls();
  const selectionSync = new SelectionSync(element, editor, getBlockEls, (selection) => view.pagePart(selection));
  const trigger = new NoteLinkTrigger(editor, options.noteSearch, element.ownerDocument);
  trigger.setNoteCreator(options.createNote);
  const { binding } = options;
  const insert = (text: string, typed = false) => {
    const insertMarked = (marks: Mark[], inserted: string) =>
      editor.dispatch({ type: 'insertText', params: { text: inserted, _marks: marks, typed }, source: 'user' });
    if (binding) binding.storedMarksAPI.dispatchInsertWithMarks(text, editor.selection, editor.doc, insertMarked);
    else insertMarked(typingMarks(editor.selection, editor.doc), text);
  };
  const toggleMark = (markType: string) => {
    if (binding) binding.toggleMark(markType);
    else editor.dispatch({ type: 'toggleMark', params: { markType }, source: 'user' });
  };
  const inputHandler = new InputHandler({
    editor,
    element,
    composition: selectionSync,
    getBlockEls,
    pageRange: (anchor, focus) => selectionSync.rangeOf(anchor, focus),
    insert,
    toggleMark,
    trigger,
  });
  const overlay = new HighlightPreviewOverlay(element, getBlockEls);
  const detachPointer = attachHighlightPointer(element, editor, overlay);

  let drawnDoc: Editor['doc'] | undefined;
  let scheduled = false;
  let destroyed = false;
  const render = () => {
    scheduled = false;
    if (destroyed) return;
    if (editor.doc !== drawnDoc) {
      view.syncDom(element, editor.doc);
      drawnDoc = editor.doc;
    }
    if (!selectionSync.composing) selectionSync.syncToPage(editor.selection);
  };
  const schedule = () => {
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(render);
  };

  // The page writes composed characters into the blocks itself; they are redrawn from the document afterwards.
  let composedBlocks: string[] = [];
  const compositionStart = () => {
    composedBlocks = blocksInSelection(editor.selection, editor.doc);
  };
  const compositionEnd = () => {
    view.invalidate(composedBlocks);
    drawnDoc = undefined;
    schedule();
  };
  // A click moves the page selection a moment before its "selectionchange" arrives; a key that
  // comes in between (the page is busy drawing a long note) acts where the click put the caret.
  const takePageSelection = () => selectionSync.syncToEditor();
  // A copy is of the Editor's whole selection (the page may show only a part of
  // it), written without laying out the page, with the blocks themselves for a paste into Kov.
  const copyWhole = (event: ClipboardEvent) => {
    if (!event.clipboardData || editor.selection.isCollapsed) return;
    const [start, end] = orderedEnds(editor.selection, editor.doc);
    const content = selectionClipboard(editor.doc, getBlockEls(), start, end);
    if (!content) return;
    event.preventDefault();
    event.clipboardData.setData('text/plain', content.text);
    event.clipboardData.setData('text/html', content.html);
    event.clipboardData.setData(kovBlocksType, kovClipboardText(sliceOfRange(editor.doc, start, end)));
    if (event.type === 'cut' && element.isContentEditable) editor.dispatch({ type: 'deleteBackward', params: {}, source: 'user' });
  };
  const click = (event: MouseEvent) =>
    handleEditableClick(event, { editor, element, onNoteNavigate: options.onNoteNavigate });
  const applyToolMode = () => {
    if (destroyed) return;
    const highlighting = editor.toolMode === 'highlight';
    element.setAttribute('contenteditable', highlighting ? 'false' : 'true');
    element.style.cursor = highlighting ? 'crosshair' : '';
    if (!highlighting) overlay.clear();
  };

  element.spellcheck = true;
  element.lang = 'ru';
  applyToolMode();
  editor.pluginHost.onToolModeChange(applyToolMode);
  editor.setHitTestProvider(editableHitTest(element, getBlockEls));
  const unsubscribeDoc = editor.onDocChanged(schedule);
  const unsubscribeSelection = editor.onSelectionChanged(schedule);
  element.addEventListener('keydown', takePageSelection, true);
  element.addEventListener('beforeinput', takePageSelection, true);
  element.addEventListener('compositionstart', compositionStart);
  element.addEventListener('compositionend', compositionEnd);
  element.addEventListener('copy', copyWhole);
  element.addEventListener('cut', copyWhole);
  element.addEventListener('click', click);
  render();

  return {
    view,
    selectionSync,
    inputHandler,
    trigger,
    overlay,
    render,
    destroy() {
      destroyed = true;
      view.destroy();
      unsubscribeDoc();
      unsubscribeSelection();
      inputHandler.destroy();
      selectionSync.destroy();
      detachPointer();
      trigger.close();
      editor.setHitTestProvider(null);
      element.removeEventListener('keydown', takePageSelection, true);
      element.removeEventListener('beforeinput', takePageSelection, true);
      element.removeEventListener('compositionstart', compositionStart);
      element.removeEventListener('compositionend', compositionEnd);
      element.removeEventListener('copy', copyWhole);
      element.removeEventListener('cut', copyWhole);
      element.removeEventListener('click', click);
    },
  };
}
