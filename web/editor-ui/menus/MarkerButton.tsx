import { useRef, useState, type CSSProperties, type KeyboardEvent, type MouseEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { cx } from '../../ui';
import { useEditorTexts, useHighlightTool, useKovEditor } from '../context';
import { focusEditorText, menuKeyHandler, useMenuFocus } from './menuKeyboard';
import { highlightPalette, type HighlightPaletteEntry } from './options';
import type { PopoverPlacement } from './placement';
import { useAnchoredPopover } from './useAnchoredPopover';

export interface MarkerButtonProps {
  readonly placement?: PopoverPlacement;
  readonly variant?: 'floating' | 'surface';
}

const ASSUMED_POPOVER = { width: 44, height: 244 } as const;

function HighlighterGlyph() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="m9 11-6 6v3h9l3-3M22 12l-4.6 4.6a2 2 0 0 1-2.8 0l-5.2-5.2a2 2 0 0 1 0-2.8L14 4" />
    </svg>
  );
}

function EraserGlyph({ size }: { readonly size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="m7 21-4.3-4.3a1 1 0 0 1 0-1.4l10-10a1 1 0 0 1 1.4 0l5.6 5.6a1 1 0 0 1 0 1.4L11 21zM22 21H7M5 11l9 9" />
    </svg>
  );
}

/**
 * The highlighter "Маркер": while the highlight mode is on a click turns it
 * off; otherwise it opens a popover of the palette. A chosen colour starts the
 * mode at a caret, or marks (or erases) a selected range at once.
 */
export function MarkerButton({ placement = 'above', variant = 'floating' }: MarkerButtonProps) {
  const { state } = useKovEditor();
  const highlight = useHighlightTool();
  const texts = useEditorTexts();
  const [open, setOpen] = useState(false);
  const [fromKeyboard, setFromKeyboard] = useState(false);
  const triggerRef = useRef<HTMLButtonElement | null>(null);
  const panelRef = useRef<HTMLDivElement | null>(null);
  const position = useAnchoredPopover(open, triggerRef, panelRef, placement, ASSUMED_POPOVER);
  const { active, color } = highlight;
  const eraserChosen = color === 'eraser';
  const swatchOf = (name: string) => highlightPalette.find((entry) => entry.name === name)?.swatch ?? highlightPalette[0].swatch;

  const onClick = (event: MouseEvent) => {
    if (active) {
      highlight.setActive(false);
      setOpen(false);
      return;
    }
    setFromKeyboard(event.detail === 0);
    setOpen((was) => !was);
  };

  const choose = (entry: HighlightPaletteEntry) => {
    highlight.setColor(entry.name);
    const { selection } = state;
    if (selection.isCollapsed) {
      highlight.setActive(true);
    } else {
      const range = { anchor: selection.anchor, head: selection.head };
      if (entry.eraser) highlight.eraseHighlight(range);
      else highlight.addHighlight(range, entry.name);
      highlight.setActive(false);
    }
    setOpen(false);
  };

  const onPopoverKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      setOpen(false);
      focusEditorText(state);
      return;
    }
    menuKeyHandler(panelRef)(event);
  };

  const popoverStyle: CSSProperties = position
    ? { left: position.left, top: position.top }
    : { left: 0, top: 0, visibility: 'hidden' };

  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        aria-label="Маркер"
        title="Маркер"
        aria-pressed={active}
        aria-expanded={open}
        className={cx('kov-marker-button', `kov-marker-button-${variant}`, active && 'kov-marker-button-active', open && !active && 'kov-marker-button-open')}
        onPointerDown={(event) => event.preventDefault()}
        onMouseDown={(event) => event.preventDefault()}
        onClick={onClick}
      >
        <HighlighterGlyph />
        {eraserChosen ? (
          <span className="kov-marker-eraser-dot" aria-hidden="true">
            <EraserGlyph size={10} />
          </span>
        ) : (
          <span className="kov-marker-dot" style={{ backgroundColor: swatchOf(color) }} aria-hidden="true" />
        )}
      </button>
      {open && typeof document !== 'undefined'
        ? createPortal(
            <MarkerPopover panelRef={panelRef} fromKeyboard={fromKeyboard && position !== null} state={state}>
            <div
              ref={panelRef}
              role="menu"
              aria-label="Маркер"
              aria-orientation="vertical"
              className="kov-floating-panel kov-marker-popover"
              style={popoverStyle}
              onKeyDown={onPopoverKeyDown}
            >
              {highlightPalette.map((entry) => (
                <button
                  key={entry.name}
                  type="button"
                  role="menuitemradio"
                  tabIndex={-1}
                  aria-label={`Маркер: ${texts.highlightLabels[entry.name] ?? entry.label}`}
                  title={texts.highlightLabels[entry.name] ?? entry.label}
                  aria-checked={entry.name === color}
                  className={cx('kov-marker-swatch', entry.eraser && 'kov-marker-swatch-eraser', entry.name === color && 'kov-marker-swatch-current')}
                  style={entry.eraser ? undefined : { backgroundColor: entry.swatch }}
                  onPointerDown={(event) => event.preventDefault()}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => choose(entry)}
                >
                  {entry.eraser ? <EraserGlyph size={14} /> : null}
                </button>
              ))}
            </div>
            </MarkerPopover>,
            document.body,
          )
        : null}
    </>
  );
}

/** The open popover's focus: its first swatch once placed when opened from the keyboard, the text again when it closes. */
function MarkerPopover({
  panelRef,
  fromKeyboard,
  state,
  children,
}: {
  readonly panelRef: RefObject<HTMLDivElement | null>;
  readonly fromKeyboard: boolean;
  readonly state: Parameters<typeof useMenuFocus>[2];
  readonly children: ReactNode;
}) {
  useMenuFocus(panelRef, fromKeyboard, state);
  return children;
}
