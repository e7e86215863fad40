import type { ReactNode } from 'react';
import { cx } from '../../ui';
import { FormatMenuButton, MarkerButton, type PopoverPlacement } from '../menus';
import type { DockVariant, EditorMoodBinding } from './bindings';
import { useEditorChromeParts } from './chromeParts';
import { DockButton } from './DockButton';

export interface EditorDockControlsProps {
  readonly touchLayout: boolean;
  readonly moodBinding?: EditorMoodBinding;
  readonly onCreateNote?: () => void;
  /** Follows "Новая заметка": more ways to start a note (templates). */
  readonly newNoteSlot?: ReactNode;
  /** "Сегодня": the note of today; no button without it. */
  readonly onOpenToday?: () => void;
  readonly onOpenStyleSheet?: () => void;
  readonly className?: string;
  readonly highlightPlacement?: PopoverPlacement;
  readonly variant?: DockVariant;
}

function CalendarGlyph() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="M7 3v3M17 3v3M4 8h16M5 5h14a1 1 0 0 1 1 1v13a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1zM12 12v4M10 14h4" />
    </svg>
  );
}

function PlusGlyph() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" aria-hidden="true" focusable="false">
      <path d="M12 5v14M5 12h14" />
    </svg>
  );
}

/**
 * The editor's controls in one sideways-scrolling row: "Новая заметка" and
 * what follows it when given (templates), "Сегодня" when given, the
 * format entry ("Aa" opening the sheet on touch, the format menu otherwise),
 * the highlighter and, with a mood binding, the mood picker.
 */
export function EditorDockControls({
  touchLayout,
  moodBinding,
  onCreateNote,
  newNoteSlot,
  onOpenToday,
  onOpenStyleSheet,
  className,
  highlightPlacement = 'above',
  variant = 'floating',
}: EditorDockControlsProps) {
  const { MoodControl } = useEditorChromeParts();
  return (
    <div className={cx('kov-dock-controls', `kov-dock-controls-${variant}`, className)} data-dock-variant={variant}>
      <DockButton label="Новая заметка" variant={variant} onClick={onCreateNote}>
        <PlusGlyph />
      </DockButton>
      {newNoteSlot}
      {onOpenToday ? (
        <DockButton label="Сегодня" variant={variant} onClick={onOpenToday}>
          <CalendarGlyph />
        </DockButton>
      ) : null}
      {touchLayout ? (
        <DockButton label="Форматирование" variant={variant} className="kov-dock-button-text" onClick={onOpenStyleSheet}>
          Aa
        </DockButton>
      ) : (
        <FormatMenuButton className={cx('kov-dock-button', `kov-dock-button-${variant}`)} />
      )}
      <MarkerButton placement={highlightPlacement} variant={variant} />
      {moodBinding && MoodControl ? <MoodControl binding={moodBinding} touchLayout={touchLayout} variant={variant} /> : null}
    </div>
  );
}
