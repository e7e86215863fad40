import { useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { mountEditorView, type MountedEditorView, type NoteCreator, type NoteDocument } from '../../core';
import { cx } from '../../ui';
import { useBindingValue, useEditorTexts, useKovEditor } from '../context';
import { EditorContextMenu, useContextMenuState, type BlockTypeOption, type ContextMenuItem } from '../menus';
import { NoteLinkSuggestions } from './NoteLinkSuggestions';
import { NotePreviewCard } from './NotePreviewCard';
import type { NotePreviewResolver, NoteResolver } from './types';
import { useNoteLinkHover } from './useNoteLinkHover';
import { useImageViews } from '../images';

export interface EditorContentProps {
  readonly className?: string;
  readonly placeholder?: string;
  readonly noteSearch?: NoteResolver;
  readonly notePreview?: NotePreviewResolver;
  readonly onNoteNavigate?: (noteId: string) => void;
  /** Creates a saved, empty note with the title for the "[[" list's "Создать заметку «…»"; without it that row is not offered. */
  readonly createLinkedNote?: NoteCreator;
  /** The heading of the "[[" list. */
  readonly noteLinkTitle?: string;
  readonly contextMenuItems?: readonly ContextMenuItem[];
  readonly contextMenuMarks?: readonly string[];
  readonly contextMenuBlockTypes?: readonly BlockTypeOption[];
  readonly disableContextMenu?: boolean;
}

/** One paragraph-like block holding one run of empty text. */
function isBlankDocument(doc: NoteDocument): boolean {
  if (doc.blocks.length !== 1) return false;
  const content = doc.blocks[0].content;
  return content.length === 1 && content[0].text === '';
}

/**
 * The editable surface of the editor in context: the document view mounted
 * once per editor on an element React never fills, its right-click menu, the
 * note-link hover card, the "[[" suggestion list and the image blocks' views
 * (pictures pasted or dropped on it are uploaded into image blocks). It re-renders only when
 * the document turns blank or stops being blank, or when its own props or
 * floating pieces change, never for an ordinary keystroke.
 */
export function EditorContent({
  className,
  placeholder: placeholderProp,
  noteSearch,
  notePreview,
  onNoteNavigate,
  createLinkedNote,
  noteLinkTitle,
  contextMenuItems,
  contextMenuMarks,
  contextMenuBlockTypes,
  disableContextMenu = false,
}: EditorContentProps) {
  const { state, highlight } = useKovEditor();
  const texts = useEditorTexts();
  const placeholder = placeholderProp ?? texts.placeholder;
  const [element, setElement] = useState<HTMLDivElement | null>(null);
  const [surface, setSurface] = useState<HTMLDivElement | null>(null);
  const [mounted, setMounted] = useState<MountedEditorView | null>(null);
  const blank = useBindingValue(state, (s) => isBlankDocument(s.doc));
  const contextMenu = useContextMenuState();
  const { card, hide } = useNoteLinkHover(element, notePreview, texts.untitledNote);
  useImageViews(surface, element, state.editor);

  // The view fixes its callbacks at mount; these read the latest props.
  const latest = useRef({ noteSearch, onNoteNavigate, createLinkedNote });
  useLayoutEffect(() => {
    latest.current = { noteSearch, onNoteNavigate, createLinkedNote };
  });
  const canCreate = createLinkedNote !== undefined;

  useLayoutEffect(() => {
    if (!element) return;
    // A replayed mount (strict mode) finds the last drawing still in place.
    element.replaceChildren();
    const view = mountEditorView(element, state.editor, {
      binding: state,
      noteSearch: (query) => latest.current.noteSearch?.(query) ?? [],
      onNoteNavigate: (noteId) => latest.current.onNoteNavigate?.(noteId),
      foldedSize: texts.foldedSize,
    });
    view.trigger.setNoteCreator(canCreate ? (title) => latest.current.createLinkedNote!(title) : undefined);
    setMounted(view);
    return () => {
      view.destroy();
      setMounted(null);
    };
  }, [element, state, canCreate, texts.foldedSize]);

  const onContextMenu = (event: MouseEvent) => {
    if (disableContextMenu || highlight.active) return;
    event.preventDefault();
    // The menu key (or Shift+F10) opens it with no right button pressed: its first row takes the focus.
    contextMenu.show(event.clientX, event.clientY, event.button !== 2);
  };

  return (
    <div ref={setSurface} className="kov-editor-content relative flex min-h-0 w-full flex-1 flex-col">
      <div
        ref={setElement}
        className={cx('kov-editable', className)}
        data-kov-editable="true"
        data-placeholder={blank ? placeholder : undefined}
        role="textbox"
        aria-multiline="true"
        aria-label="Текст заметки"
        spellCheck
        lang="ru"
        onContextMenu={onContextMenu}
      />
      <NotePreviewCard card={card} container={element} onNoteNavigate={onNoteNavigate} onMouseLeave={hide} />
      <NoteLinkSuggestions trigger={mounted?.trigger ?? null} title={noteLinkTitle} />
      {disableContextMenu ? null : (
        <EditorContextMenu
          contextMenu={contextMenu}
          items={contextMenuItems}
          marks={contextMenuMarks}
          blockTypes={contextMenuBlockTypes}
        />
      )}
    </div>
  );
}
