import { useState, type CSSProperties, type MouseEvent, type ReactNode } from 'react';
import { cx } from '../../ui';
import type { NoteCreator } from '../../core';
import { EditorContent, type NotePreviewResolver, type NoteResolver } from '../content';
import { useEditorTexts } from '../context';
import type { ContextMenuItem } from '../menus';
import { useWorkAreaResize } from './useWorkAreaResize';
import { WidthResizeHandle } from './WidthResizeHandle';
import { usableWidth } from './workAreaWidth';

export interface EditorWorkAreaProps {
  readonly placeholder?: string;
  /** Classes of the editable element. */
  readonly className?: string;
  readonly pinnedHeaderSlot?: ReactNode;
  readonly titleSlot?: ReactNode;
  readonly titleClassName?: string;
  readonly noteSearch?: NoteResolver;
  /** Creates a saved, empty note for "Создать заметку «…»" in the "[[" list. */
  readonly createLinkedNote?: NoteCreator;
  /** The heading of the "[[" list. */
  readonly noteLinkTitle?: string;
  readonly notePreview?: NotePreviewResolver;
  readonly onNoteNavigate?: (noteId: string) => void;
  readonly contextMenuItems?: readonly ContextMenuItem[];
  readonly touchLayout?: boolean;
  readonly contentWidthPx?: number | null;
  readonly enableWidthResize?: boolean;
  readonly focusPanelsEnabled?: boolean;
  readonly roundedSurface?: boolean;
  readonly onContentWidthChange?: (width: number) => void;
  readonly onContentWidthCommit?: (width: number) => void;
  /** A right click beside the text: the title area, the pinned header or the space beside the work area. */
  readonly onOuterContextMenu?: (event: MouseEvent<HTMLElement>) => void;
}

/** The attributes of a work-area track that the stylesheet reads. */
export function workAreaTrackAttributes(width: number | null, resizing: boolean) {
  return {
    style: { '--kov-editor-work-area-width': width === null ? '100%' : `${width}px` } as CSSProperties,
    'data-editor-resized': width === null ? 'false' : 'true',
    'data-resizing': resizing ? 'true' : 'false',
  } as const;
}

/**
 * The centred work area: a track as wide as the editor's place, the content
 * column within it (the pinned header, the title area and the editable
 * surface) at the applied width, the decorative side panels and, on desktop,
 * a resize handle on each edge. A width is applied only off touch, held within
 * [520, the track's width]; a stored width wider than the track shows clamped.
 */
export function EditorWorkArea({
  placeholder,
  className,
  pinnedHeaderSlot,
  titleSlot,
  titleClassName,
  noteSearch,
  createLinkedNote,
  noteLinkTitle,
  notePreview,
  onNoteNavigate,
  contextMenuItems,
  touchLayout = false,
  contentWidthPx,
  enableWidthResize = false,
  focusPanelsEnabled = true,
  roundedSurface = true,
  onContentWidthChange,
  onContentWidthCommit,
  onOuterContextMenu,
}: EditorWorkAreaProps) {
  const texts = useEditorTexts();
  const [track, setTrack] = useState<HTMLDivElement | null>(null);
  const [content, setContent] = useState<HTMLDivElement | null>(null);
  const resizeActive = enableWidthResize && !touchLayout;
  const resize = useWorkAreaResize({
    enabled: resizeActive,
    track,
    content,
    contentWidthPx,
    onContentWidthChange,
    onContentWidthCommit,
  });
  const given = usableWidth(contentWidthPx);
  const applied = given !== null && !touchLayout ? resize.clampWidth(given) : null;
  const rounded = !touchLayout && roundedSurface;
  const pinned = pinnedHeaderSlot !== undefined && pinnedHeaderSlot !== null;

  const onTrackContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    if (content && event.target instanceof Node && content.contains(event.target)) return;
    onOuterContextMenu?.(event);
  };
  const onSlotContextMenu = (event: MouseEvent<HTMLDivElement>) => onOuterContextMenu?.(event);

  return (
    <div
      ref={setTrack}
      className="kov-editor-work-area relative flex min-h-0 w-full flex-1 flex-col items-center"
      onContextMenu={onTrackContextMenu}
      {...workAreaTrackAttributes(applied, resize.isResizing)}
    >
      {resizeActive && focusPanelsEnabled ? (
        <>
          <div className="kov-editor-work-area-panel kov-editor-work-area-panel-left" aria-hidden="true" />
          <div className="kov-editor-work-area-panel kov-editor-work-area-panel-right" aria-hidden="true" />
        </>
      ) : null}
      <div
        ref={setContent}
        className={cx(
          'kov-editor-work-area-content flex min-h-0 flex-1 flex-col',
          rounded ? 'kov-editor-work-area-content-rounded' : 'kov-editor-work-area-content-square',
        )}
      >
        <div className={cx('kov-editor-work-area-scroll', touchLayout && 'kov-editor-work-area-scroll-touch')}>
          {pinned ? (
            <div className="kov-editor-pinned-header" onContextMenu={onSlotContextMenu}>
              {pinnedHeaderSlot}
            </div>
          ) : null}
          {titleSlot !== undefined && titleSlot !== null ? (
            <div
              className={cx('kov-editor-title-area', (pinned || touchLayout) && 'kov-editor-title-area-tight', titleClassName)}
              onContextMenu={onSlotContextMenu}
            >
              {titleSlot}
            </div>
          ) : null}
          <EditorContent
            className={className}
            placeholder={placeholder ?? texts.workAreaPlaceholder}
            noteSearch={noteSearch}
            createLinkedNote={createLinkedNote}
            noteLinkTitle={noteLinkTitle}
            notePreview={notePreview}
            onNoteNavigate={onNoteNavigate}
            contextMenuItems={contextMenuItems}
          />
        </div>
        {resizeActive ? (
          <>
            <WidthResizeHandle side="left" onPointerDown={resize.beginResize} onKeyDown={resize.handleResizeKeyDown} />
            <WidthResizeHandle side="right" onPointerDown={resize.beginResize} onKeyDown={resize.handleResizeKeyDown} />
          </>
        ) : null}
      </div>
    </div>
  );
}
