import { clipboardBlocks } from '../clipboard/clipboardBlocks';
import type { Editor } from '../editor/Editor';
import { blockLength, containerBlockTypes, findBlock } from '../model/document';
import type { DocPosition, DocRange } from '../model/types';
import { positionFromDomPoint, type DomPoint } from '../view/positionMapping';
import type { NoteLinkTrigger } from './NoteLinkTrigger';
import { shouldInsertPeriod } from './shouldInsertPeriod';

/** The mark each Cmd/Ctrl letter toggles. */
export const markShortcutKeys: Readonly<Record<string, string>> = { b: 'bold', i: 'italic', u: 'underline', e: 'code' };

/** The editor as the input handler drives it. */
export type InputEditor = Pick<
  Editor,
  'doc' | 'selection' | 'dispatch' | 'undo' | 'redo' | 'updateSelection' | 'handleInputEvent'
>;

/** What the input handler works with. */
export interface InputHandlerOptions {
  editor: InputEditor;
  /** The editable element. */
  element: HTMLElement;
  /** The holder of the `composing` flag (the selection sync). */
  composition: { composing: boolean };
  /** The block elements of the document view, for mapping the page's target ranges. */
  getBlockEls: () => ReadonlyMap<string, HTMLElement>;
  /**
   * The document range of a page range (the selection sync's reading, for a
   * page that shows only a part of the selection); by default each end is
   * mapped on its own.
   */
  pageRange?: (anchor: DomPoint, focus: DomPoint) => DocRange | undefined;
  /** Inserts typed, composed or pasted text at the Editor's selection with the marks in effect; `typed` for typing. */
  insert: (text: string, typed?: boolean) => void;
  /** Toggles a mark as the formatting controls do (stored marks at a caret). */
  toggleMark: (markType: string) => void;
  trigger?: NoteLinkTrigger;
}

/** Deletions whose extent the page computes (words, lines, a cut): the page's target range is removed. */
const rangeDeletions = new Set([
  'deleteWordBackward',
  'deleteWordForward',
  'deleteSoftLineBackward',
  'deleteSoftLineForward',
  'deleteHardLineBackward',
  'deleteHardLineForward',
  'deleteEntireSoftLine',
  'deleteContent',
  'deleteByCut',
]);

function command(type: string, params: Record<string, unknown> = {}) {
  return { type, params, source: 'user' };
}

function samePosition(a: DocPosition, b: DocPosition): boolean {
  return a.blockId === b.blockId && a.offset === b.offset;
}

/**
 * Turns the editable element's input into Editor commands. The page never
 * changes the text itself: every input it would apply is either mapped to a
 * command or cancelled, except while an input method composes.
 */
export class InputHandler {
  private readonly editor: InputEditor;
  private readonly element: HTMLElement;

  constructor(private readonly options: InputHandlerOptions) {
    this.editor = options.editor;
    this.element = options.element;
    this.element.addEventListener('beforeinput', this.onBeforeInput);
    this.element.addEventListener('keydown', this.onKeyDown);
    this.element.addEventListener('compositionstart', this.onCompositionStart);
    this.element.addEventListener('compositionend', this.onCompositionEnd);
    this.element.addEventListener('paste', this.onPaste);
  }

  /** Removes the listeners. */
  destroy(): void {
    this.element.removeEventListener('beforeinput', this.onBeforeInput);
    this.element.removeEventListener('keydown', this.onKeyDown);
    this.element.removeEventListener('compositionstart', this.onCompositionStart);
    this.element.removeEventListener('compositionend', this.onCompositionEnd);
    this.element.removeEventListener('paste', this.onPaste);
  }

  private get composing(): boolean {
    return this.options.composition.composing;
  }

  private readonly onCompositionStart = () => {
    this.options.composition.composing = true;
  };

  private readonly onCompositionEnd = (event: CompositionEvent) => {
    this.options.composition.composing = false;
    if (event.data) this.options.insert(event.data, true);
  };

  /**
   * A paste keeps its structure (Kov blocks, HTML, plain text one block per
   * line) and is one undo step; into code it goes as plain text. A paste that
   * another handler has taken (pasted files) is left to it.
   */
  private readonly onPaste = (event: ClipboardEvent) => {
    if (event.defaultPrevented) return;
    event.preventDefault();
    const data = event.clipboardData;
    if (!data) return;
    const { editor, options } = this;
    const inCode = findBlock(editor.doc, editor.selection.anchor.blockId)?.type === 'code';
    const content = clipboardBlocks(data, inCode);
    if (content.kind === 'text') options.insert(content.text);
    if (content.kind === 'blocks') {
      const [only] = content.blocks;
      const plainLine =
        content.blocks.length === 1 &&
        only.type === 'paragraph' &&
        only.annotations.length === 0 &&
        only.content.every((run) => run.marks.length === 0);
      if (plainLine) options.insert(only.content.map((run) => run.text).join(''));
      else editor.dispatch(command('pasteBlocks', { blocks: content.blocks }));
    }
    options.trigger?.close();
  };

  private readonly onBeforeInput = (event: InputEvent) => {
    if (this.composing) return;
    const { inputType, data } = event;
    if (this.editor.handleInputEvent('beforeinput', { inputType, data })) {
      event.preventDefault();
      return;
    }
    event.preventDefault();
    const { editor } = this;
    const { trigger } = this.options;
    switch (inputType) {
      case 'insertText':
        this.insertTyped(data ?? event.dataTransfer?.getData('text/plain') ?? '');
        return;
      case 'insertParagraph':
      case 'insertLineBreak':
        editor.dispatch(command('splitBlock'));
        trigger?.close();
        return;
      case 'deleteContentBackward':
        editor.dispatch(command('deleteBackward'));
        void trigger?.detect();
        return;
      case 'deleteContentForward':
        editor.dispatch(command('deleteForward'));
        void trigger?.detect();
        return;
      case 'historyUndo':
        editor.undo();
        return;
      case 'historyRedo':
        editor.redo();
        return;
      case 'formatBold':
        this.options.toggleMark('bold');
        return;
      case 'formatItalic':
        this.options.toggleMark('italic');
        return;
      case 'formatUnderline':
        this.options.toggleMark('underline');
        return;
      case 'insertFromDrop':
        this.insertAtTarget(event, event.dataTransfer?.getData('text/plain') ?? '', true);
        return;
      case 'insertReplacementText':
        this.insertAtTarget(event, data ?? event.dataTransfer?.getData('text/plain') ?? '', false);
        return;
    }
    if (rangeDeletions.has(inputType)) {
      this.deleteTarget(event);
      void trigger?.detect();
    }
  };

  private insertTyped(text: string): void {
    const { editor, options } = this;
    const selection = editor.selection;
    if (text === ' ' && selection.isCollapsed) {
      const block = editor.doc.blocks.find((b) => b.id === selection.anchor.blockId);
      if (block && shouldInsertPeriod(block, selection.anchor.offset)) {
        editor.dispatch(command('deleteBackward'));
        options.insert('. ', true);
        options.trigger?.close();
        return;
      }
    }
    if (text) options.insert(text, true);
    void options.trigger?.detect();
  }

  /** The page's first target range of the event in document positions, or nothing. */
  private targetRange(event: InputEvent): DocRange | undefined {
    const range = event.getTargetRanges()[0];
    if (!range) return undefined;
    const start = { node: range.startContainer, offset: range.startOffset };
    const end = { node: range.endContainer, offset: range.endOffset };
    if (this.options.pageRange) return this.options.pageRange(start, end);
    const blockEls = this.options.getBlockEls();
    const anchor = positionFromDomPoint(this.element, blockEls, start.node, start.offset);
    const head = positionFromDomPoint(this.element, blockEls, end.node, end.offset);
    return anchor && head ? { anchor, head } : undefined;
  }

  /** Removes what the page meant to remove; without a usable target range, the selected text. */
  private deleteTarget(event: InputEvent): void {
    const target = this.targetRange(event);
    if (target && !samePosition(target.anchor, target.head)) {
      this.editor.updateSelection({ anchor: target.anchor, head: target.head, isCollapsed: false });
    } else if (target || this.editor.selection.isCollapsed) {
      return;
    }
    this.editor.dispatch(command('deleteBackward'));
  }

  /** Inserts plain text where the page meant to put it (a drop point or a replaced word). */
  private insertAtTarget(event: InputEvent, text: string, collapse: boolean): void {
    if (!text) return;
    const target = this.targetRange(event);
    if (target) {
      const head = collapse ? target.anchor : target.head;
      this.editor.updateSelection({ anchor: target.anchor, head, isCollapsed: samePosition(target.anchor, head) });
    }
    this.options.insert(text);
  }

  private readonly onKeyDown = (event: KeyboardEvent) => {
    if (this.composing || event.isComposing) return;
    const { editor, options } = this;
    const trigger = options.trigger;
    if (trigger && trigger.rowCount > 0) {
      const action = {
        ArrowDown: () => trigger.moveSelection(1),
        ArrowUp: () => trigger.moveSelection(-1),
        Enter: () => void trigger.confirm(),
        Tab: () => void trigger.confirm(),
        Escape: () => trigger.close(),
      }[event.key];
      if (action) {
        event.preventDefault();
        action();
        return;
      }
    }

    const { key, code, metaKey, ctrlKey, shiftKey, altKey } = event;
    if (editor.handleInputEvent('keydown', { key, code, metaKey, ctrlKey, shiftKey, altKey })) {
      event.preventDefault();
      return;
    }

    if (key === 'Tab' && !metaKey && !ctrlKey && !altKey) {
      // Tab belongs to the text (lists and code take it above); it never moves the focus away.
      event.preventDefault();
      return;
    }

    if (key === 'ArrowDown' && !metaKey && !ctrlKey && !shiftKey && !altKey && this.leavesContainerBlock()) {
      event.preventDefault();
      editor.dispatch(command('splitBlock'));
      trigger?.close();
      return;
    }

    if (!metaKey && !ctrlKey) return;
    const lower = key.toLowerCase();
    if (lower === 'z') {
      event.preventDefault();
      if (shiftKey) editor.redo();
      else editor.undo();
    } else if (lower === 'a') {
      event.preventDefault();
      this.selectAll();
    } else if (lower === '.') {
      event.preventDefault();
      editor.dispatch(command('toggleCollapse'));
    } else if (lower === 's' && shiftKey) {
      // Strikethrough; stopped here so the page's own save key never sees it.
      event.preventDefault();
      event.stopPropagation();
      options.toggleMark('strikethrough');
    } else if (Object.hasOwn(markShortcutKeys, lower)) {
      event.preventDefault();
      options.toggleMark(markShortcutKeys[lower]);
    }
  };

  /** A caret at or after the end of a heading, callout, quote or code block. */
  private leavesContainerBlock(): boolean {
    const { selection, doc } = this.editor;
    if (!selection.isCollapsed) return false;
    const block = findBlock(doc, selection.anchor.blockId);
    return !!block && containerBlockTypes.has(block.type) && selection.anchor.offset >= blockLength(block);
  }

  private selectAll(): void {
    const blocks = this.editor.doc.blocks;
    if (blocks.length === 0) return;
    const last = blocks[blocks.length - 1];
    this.editor.updateSelection({
      anchor: { blockId: blocks[0].id, offset: 0 },
      head: { blockId: last.id, offset: blockLength(last) },
      isCollapsed: false,
    });
  }
}
