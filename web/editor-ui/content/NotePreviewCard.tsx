import { useLayoutEffect, useRef, type MouseEvent } from 'react';
import { useEditorTexts } from '../context';
import { placeFloatingCard } from './placeFloatingCard';
import type { NoteHoverCard } from './useNoteLinkHover';

export interface NotePreviewCardProps {
  /** The card to show; nothing is drawn without one. */
  readonly card: NoteHoverCard | null;
  /** The element the card's offsets are measured from (the editable element). */
  readonly container: HTMLElement | null;
  readonly onNoteNavigate?: (noteId: string) => void;
  readonly onMouseLeave?: () => void;
}

function PageGlyph() {
  return (
    <svg width={16} height={16} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8zM14 2v6h6M8 13h8M8 17h5" />
    </svg>
  );
}

/**
 * The card of a hovered note link: glyph, title, the "linked note" caption, up
 * to three lines of preview, and the open button when navigation is possible. Placed under
 * the link and moved inside the window in the next frame.
 */
export function NotePreviewCard({ card, container, onNoteNavigate, onMouseLeave }: NotePreviewCardProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  const texts = useEditorTexts();

  useLayoutEffect(() => {
    if (!card || !container || !ref.current) return;
    return placeFloatingCard(ref.current, card.anchor, container);
  }, [card, container]);

  if (!card) return null;
  const preview = card.preview?.trim();
  const open = (event: MouseEvent) => {
    event.preventDefault();
    onNoteNavigate?.(card.id);
  };
  return (
    <div ref={ref} className="kov-floating-panel kov-note-preview" data-note-id={card.id} onMouseLeave={onMouseLeave}>
      <div className="kov-note-preview-head">
        <span className="kov-note-preview-glyph">
          <PageGlyph />
        </span>
        <div className="min-w-0">
          <div className="kov-note-preview-title">{card.title || texts.untitledNote}</div>
          <div className="kov-note-preview-caption">{texts.linkedNote}</div>
        </div>
      </div>
      {preview ? <p className="kov-note-preview-text">{card.preview}</p> : null}
      {onNoteNavigate ? (
        <button type="button" className="kov-note-preview-open" onMouseDown={open}>
          {texts.openNote}
        </button>
      ) : null}
    </div>
  );
}
