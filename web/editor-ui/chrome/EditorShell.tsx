import { useState, type MouseEvent, type ReactNode } from 'react';
import { cx } from '../../ui';
import type { ChromeMode } from '../context';
import type { NoteCreator } from '../../core';
import type { NotePreviewResolver, NoteResolver } from '../content';
import { StyleSheetPanel } from '../menus';
import type { EditorEntityBinding, EditorMoodBinding } from './bindings';
import { useEditorChromeParts } from './chromeParts';
import { EditorWorkArea } from './EditorWorkArea';
import { TouchDock } from './TouchDock';
import { useEntityAttach } from './useEntityAttach';

export interface EditorShellProps {
  readonly noteSearch?: NoteResolver;
  /** Creates a saved, empty note for "Создать заметку «…»" in the "[[" list. */
  readonly createLinkedNote?: NoteCreator;
  /** The heading of the "[[" list. */
  readonly noteLinkTitle?: string;
  readonly notePreview?: NotePreviewResolver;
  readonly onNoteNavigate?: (noteId: string) => void;
  readonly pinnedHeaderSlot?: ReactNode;
  readonly titleSlot?: ReactNode;
  readonly titleClassName?: string;
  readonly placeholder?: string;
  readonly touchLayout?: boolean;
  readonly chromeMode?: ChromeMode;
  readonly onCreateNote?: () => void;
  readonly entityBinding?: EditorEntityBinding;
  readonly moodBinding?: EditorMoodBinding;
  /** Whether the touch dock shows the mood button. */
  readonly showMoodToolbarButton?: boolean;
  readonly styleSheetOpen?: boolean;
  readonly onStyleSheetOpenChange?: (open: boolean) => void;
  readonly contentWidthPx?: number | null;
  readonly enableWidthResize?: boolean;
  readonly focusPanelsEnabled?: boolean;
  readonly roundedSurface?: boolean;
  readonly onContentWidthChange?: (width: number) => void;
  readonly onContentWidthCommit?: (width: number) => void;
  readonly onOuterContextMenu?: (event: MouseEvent<HTMLElement>) => void;
  readonly shellClassName?: string;
  /** Classes of the editable element. */
  readonly surfaceClassName?: string;
}

/**
 * The editor's shell in immersive chrome: the work area with the "Добавить
 * сущность" entry in its menu, the floating dock on touch, and beside them the
 * sheet "Оформление" and the entity picker. The sheet's open state is the
 * caller's when given, else its own.
 */
export function EditorShell({
  noteSearch,
  createLinkedNote,
  noteLinkTitle,
  notePreview,
  onNoteNavigate,
  pinnedHeaderSlot,
  titleSlot,
  titleClassName,
  placeholder,
  touchLayout = false,
  chromeMode,
  onCreateNote,
  entityBinding,
  moodBinding,
  showMoodToolbarButton = true,
  styleSheetOpen,
  onStyleSheetOpenChange,
  contentWidthPx,
  enableWidthResize,
  focusPanelsEnabled,
  roundedSurface,
  onContentWidthChange,
  onContentWidthCommit,
  onOuterContextMenu,
  shellClassName,
  surfaceClassName,
}: EditorShellProps) {
  const [ownSheetOpen, setOwnSheetOpen] = useState(false);
  const sheetOpen = styleSheetOpen ?? ownSheetOpen;
  const setSheetOpen = (open: boolean) => {
    if (styleSheetOpen === undefined) setOwnSheetOpen(open);
    onStyleSheetOpenChange?.(open);
  };
  const attach = useEntityAttach(entityBinding);
  const { EntityPicker } = useEditorChromeParts();

  return (
    <>
      <div className={cx('kov-shell kov-editor-shell flex min-h-0 flex-1 flex-col overscroll-none', shellClassName)} data-chrome-mode={chromeMode}>
        <EditorWorkArea
          placeholder={placeholder}
          className={surfaceClassName}
          pinnedHeaderSlot={pinnedHeaderSlot}
          titleSlot={titleSlot}
          titleClassName={titleClassName}
          noteSearch={noteSearch}
          createLinkedNote={createLinkedNote}
          noteLinkTitle={noteLinkTitle}
          notePreview={notePreview}
          onNoteNavigate={onNoteNavigate}
          contextMenuItems={attach.contextMenuItems}
          touchLayout={touchLayout}
          contentWidthPx={contentWidthPx}
          enableWidthResize={enableWidthResize}
          focusPanelsEnabled={focusPanelsEnabled}
          roundedSurface={!touchLayout && roundedSurface !== false}
          onContentWidthChange={onContentWidthChange}
          onContentWidthCommit={onContentWidthCommit}
          onOuterContextMenu={onOuterContextMenu}
        />
        {touchLayout ? (
          <TouchDock
            touchLayout={touchLayout}
            moodBinding={showMoodToolbarButton ? moodBinding : undefined}
            onCreateNote={onCreateNote}
            onOpenStyleSheet={() => setSheetOpen(true)}
          />
        ) : null}
      </div>
      <StyleSheetPanel open={sheetOpen} onClose={() => setSheetOpen(false)} touchLayout={touchLayout} />
      {entityBinding && attach.entityPickerOpen && EntityPicker ? (
        <EntityPicker binding={entityBinding} touchLayout={touchLayout} onClose={attach.handleCloseEntityPicker} onSubmit={attach.handleAttachEntity} />
      ) : null}
    </>
  );
}
