import { marksAtSelection, typingMarks } from '../commands/selection';
import { createBlock, createDocument, findBlock } from '../model/document';
import type { Attrs, DocPosition, EditorSelection, Mark, NoteDocument } from '../model/types';
import { Editor } from './Editor';
import { ListenerSet } from './listeners';
import { StoredMarks } from './StoredMarks';
import type { EditorCommand, EditorPlugin } from './types';

function samePosition(a: DocPosition, b: DocPosition): boolean {
  return a.blockId === b.blockId && a.offset === b.offset;
}

/**
 * Connects one Editor to the interface's views: holds the document, selection
 * and history flags as last announced by the editor, the stored marks, and the
 * formatting actions. Stored marks are cleared whenever the selection moves by
 * any means other than the editor's own insertion; after a typed shortcut that
 * closes a mark, the text typed next goes without it.
 */
export class EditorStateBinding {
  readonly editor: Editor;
  readonly storedMarksAPI = new StoredMarks();
  private currentDoc: NoteDocument;
  private currentSelection: EditorSelection;
  private undoable: boolean;
  private redoable: boolean;
  private readonly listeners = new ListenerSet();
  private marksMemo: { doc: NoteDocument; selection: EditorSelection; stored: Mark[] | null; marks: Mark[] } | undefined;
  private readonly unsubscribers: Array<() => void>;
  /** A mark that the last transaction closed (a typed shortcut) and the caret it left, for the next typed text to go without it. */
  private endedMark: { markType: string; selection: EditorSelection } | undefined;

  constructor(options: { initialDoc?: NoteDocument; plugins?: EditorPlugin[] } = {}) {
    this.editor = new Editor({
      doc: options.initialDoc ?? createDocument([createBlock('paragraph')]),
      plugins: options.plugins,
    });
    this.currentDoc = this.editor.doc;
    this.currentSelection = this.editor.selection;
    this.undoable = this.editor.canUndo;
    this.redoable = this.editor.canRedo;
    this.unsubscribers = [
      this.editor.onDocChanged(({ transaction }) => {
        const ended = transaction.metadata.custom.endsMark;
        this.endedMark =
          typeof ended === 'string' && transaction.selectionAfter ? { markType: ended, selection: transaction.selectionAfter } : undefined;
        this.currentDoc = this.editor.doc;
        this.undoable = this.editor.canUndo;
        this.redoable = this.editor.canRedo;
        this.listeners.notify();
      }),
      this.editor.onSelectionChanged(({ oldSelection, newSelection }) => {
        this.currentSelection = this.editor.selection;
        const moved = !samePosition(oldSelection.anchor, newSelection.anchor) || !samePosition(oldSelection.head, newSelection.head);
        if (moved && !this.storedMarksAPI.inserting) this.storedMarksAPI.clearStored();
        const ended = this.endedMark;
        this.endedMark = undefined;
        if (ended && ended.selection === newSelection) {
          this.storedMarksAPI.setStored(typingMarks(newSelection, this.editor.doc).filter((m) => m.type !== ended.markType));
        }
        this.listeners.notify();
      }),
      this.storedMarksAPI.subscribe(() => this.listeners.notify()),
    ];
  }

  get doc(): NoteDocument {
    return this.currentDoc;
  }

  get selection(): EditorSelection {
    return this.currentSelection;
  }

  get canUndo(): boolean {
    return this.undoable;
  }

  get canRedo(): boolean {
    return this.redoable;
  }

  /**
   * The stored marks at a collapsed caret when set, else the marks at the
   * selection; the same list object until the document, selection or stored marks change.
   */
  get activeMarks(): Mark[] {
    const doc = this.currentDoc;
    const selection = this.currentSelection;
    const stored = this.storedMarksAPI.storedMarks;
    const memo = this.marksMemo;
    if (memo && memo.doc === doc && memo.selection === selection && memo.stored === stored) return memo.marks;
    const marks = selection.isCollapsed && stored ? stored : marksAtSelection(selection, doc);
    this.marksMemo = { doc, selection, stored, marks };
    return marks;
  }

  /** Adds a listener told after every change of what the binding holds; returns its unsubscribe function. */
  subscribe(listener: () => void): () => void {
    return this.listeners.subscribe(listener);
  }

  dispatch(command: EditorCommand): boolean {
    return this.editor.dispatch(command);
  }

  /** At a caret toggles the stored mark; over a range toggles the mark and stores the toggled list. */
  toggleMark(markType: string): void {
    const selection = this.editor.selection;
    if (selection.isCollapsed) {
      this.storedMarksAPI.toggleStored(markType, selection, this.editor.doc);
      return;
    }
    const current = marksAtSelection(selection, this.editor.doc);
    const toggled = current.some((m) => m.type === markType)
      ? current.filter((m) => m.type !== markType)
      : [...current, { type: markType }];
    this.editor.dispatch({ type: 'toggleMark', params: { markType }, source: 'user' });
    this.storedMarksAPI.setStored(toggled);
  }

  setBlockType(blockType: string, attrs: Attrs = {}): boolean {
    return this.editor.dispatch({ type: 'setBlockType', params: { blockType, attrs }, source: 'user' });
  }

  undo(): boolean {
    return this.editor.undo();
  }

  redo(): boolean {
    return this.editor.redo();
  }

  isMarkActive(markType: string): boolean {
    return this.activeMarks.some((m) => m.type === markType);
  }

  /** The type of the block at the selection's anchor, or null. */
  getBlockType(): string | null {
    return findBlock(this.currentDoc, this.currentSelection.anchor.blockId)?.type ?? null;
  }

  /** The attributes of the block at the selection's anchor, or null. */
  getBlockAttrs(): Attrs | null {
    return findBlock(this.currentDoc, this.currentSelection.anchor.blockId)?.attrs ?? null;
  }

  /** Stops following the editor, drops the listeners and destroys the editor it created. */
  destroy(): void {
    for (const unsubscribe of this.unsubscribers) unsubscribe();
    this.listeners.clear();
    this.editor.destroy();
  }
}
