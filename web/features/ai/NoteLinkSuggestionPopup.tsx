import { useEffect, useRef, type MouseEvent as ReactMouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { UNTITLED_NOTE_TITLE } from '../../api';
import type { AnchorRect } from './suggestionAnchor';
import { similarityPercent } from './similarityPercent';
import type { SimilarNoteMatch } from './types';

/** The card's width in px when the window allows it (24 rem). */
const CARD_WIDTH = 384;
const EDGE = 12;
const LIFT_WITH_PREVIEW = 128;
const LIFT_WITHOUT_PREVIEW = 88;

export interface NoteLinkSuggestionPopupProps {
  readonly match: SimilarNoteMatch;
  readonly anchorRect: AnchorRect;
  /** Opens the suggested note; without it there is no open button. */
  readonly onOpen?: (noteId: string) => void;
  readonly onLink: () => void;
  readonly onDismiss: () => void;
}

/** Where the card goes: above the anchor (higher with a preview), kept 12 px inside the window. */
export function suggestionPopupPosition(anchor: AnchorRect, hasPreview: boolean, viewportWidth: number): { top: number; left: number } {
  const lift = hasPreview ? LIFT_WITH_PREVIEW : LIFT_WITHOUT_PREVIEW;
  return {
    top: Math.max(EDGE, anchor.top - lift),
    left: Math.max(EDGE, Math.min(viewportWidth - CARD_WIDTH, anchor.left)),
  };
}

// The buttons act on click but keep the press from taking focus, so the editor keeps its caret.
const keepFocus = (event: ReactMouseEvent) => event.preventDefault();

/**
 * A small card beside the caret offering a similar note: its title,
 * similarity and preview, with buttons to open it, link it or close the card.
 * Announced politely; Escape anywhere closes it.
 */
export function NoteLinkSuggestionPopup({ match, anchorRect, onOpen, onLink, onDismiss }: NoteLinkSuggestionPopupProps) {
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') dismissRef.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const title = match.title.trim() || UNTITLED_NOTE_TITLE;
  const preview = match.preview?.trim() ?? '';
  const { top, left } = suggestionPopupPosition(anchorRect, preview !== '', window.innerWidth);

  return createPortal(
    <div
      role="status"
      aria-live="polite"
      className="kov-link-suggestion kov-floating-panel"
      style={{ position: 'fixed', top, left, zIndex: 650, width: 'min(24rem, calc(100vw - 24px))' }}
    >
      <div className="flex items-start gap-2.5">
        <span aria-hidden="true" className="kov-link-suggestion-dot" />
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-2">
            <span className="min-w-0 truncate text-sm font-semibold text-ink-strong">{title}</span>
            <span className="kov-details-count">{similarityPercent(match.similarity)}</span>
          </div>
          {preview !== '' && <p className="kov-details-preview">{preview}</p>}
        </div>
      </div>
      <div className="mt-2 flex justify-end gap-1">
        {onOpen && (
          <button
            type="button"
            className="kov-details-action"
            aria-label={`Открыть заметку ${title}`}
            title="Открыть заметку"
            onMouseDown={keepFocus}
            onClick={() => onOpen(match.noteId)}
          >
            Открыть
          </button>
        )}
        <button
          type="button"
          className="kov-details-action kov-details-action-primary"
          aria-label={`Связать с заметкой ${title}`}
          title="Связать"
          onMouseDown={keepFocus}
          onClick={onLink}
        >
          Связать
        </button>
        <button
          type="button"
          className="kov-details-icon-button"
          aria-label="Закрыть подсказку"
          onMouseDown={keepFocus}
          onClick={onDismiss}
        >
          ×
        </button>
      </div>
    </div>,
    document.body,
  );
}
