import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cx } from '../shared';
import { SWIPE_REVEAL_PX, swipeBegins, swipeOffset, swipeStaysOpen } from './swipe';

export interface SwipeToDeleteProps {
  readonly label: string;
  readonly touchLayout: boolean;
  readonly disabled: boolean;
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
  readonly onDelete: () => void;
  readonly children: ReactNode;
}

/** Elements inside a card that a swipe never starts on. */
const NO_SWIPE = 'button, a, input, textarea, select, [data-swipe-exclude]';

/** Margin of the floating menu to the window edges. */
const MENU_MARGIN = 8;

interface Drag {
  pointerId: number;
  x: number;
  y: number;
  startOffset: number;
  dragging: boolean;
  offset: number;
}

/**
 * A card that a leftward touch swipe slides aside to reveal a delete button;
 * on the desktop a right click opens a one-item menu at the pointer.
 */
export function SwipeToDelete({ label, touchLayout, disabled, open, onOpenChange, onDelete, children }: SwipeToDeleteProps) {
  const [dragOffset, setDragOffset] = useState<number | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const drag = useRef<Drag | null>(null);
  const swallowClick = useRef(false);
  const menuRef = useRef<HTMLDivElement | null>(null);

  // When the touch layout ends, tracking stops and an open swipe reports closed.
  const latest = useRef({ open, onOpenChange });
  latest.current = { open, onOpenChange };
  useEffect(() => {
    if (touchLayout) return;
    drag.current = null;
    setDragOffset(null);
    if (latest.current.open) latest.current.onOpenChange(false);
  }, [touchLayout]);

  useEffect(() => {
    if (menu === null) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) setMenu(null);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setMenu(null);
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('keydown', onKeyDown);
    menuRef.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('keydown', onKeyDown);
    };
  }, [menu]);

  const remove = () => {
    setMenu(null);
    onOpenChange(false);
    onDelete();
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!touchLayout || disabled || event.pointerType !== 'touch') return;
    if ((event.target as Element).closest(NO_SWIPE)) return;
    const startOffset = open ? SWIPE_REVEAL_PX : 0;
    drag.current = { pointerId: event.pointerId, x: event.clientX, y: event.clientY, startOffset, dragging: false, offset: startOffset };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (current === null || current.pointerId !== event.pointerId) return;
    const dx = event.clientX - current.x;
    const dy = event.clientY - current.y;
    if (!current.dragging) {
      if (!swipeBegins(dx, dy)) return;
      current.dragging = true;
      onOpenChange(true);
    }
    current.offset = swipeOffset(current.startOffset, dx);
    setDragOffset(current.offset);
  };
  const onPointerEnd = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (current === null || current.pointerId !== event.pointerId) return;
    drag.current = null;
    if (!current.dragging) return;
    swallowClick.current = true;
    setDragOffset(null);
    onOpenChange(swipeStaysOpen(current.offset));
  };
  const onClickCapture = (event: ReactMouseEvent) => {
    if (!swallowClick.current) return;
    swallowClick.current = false;
    event.stopPropagation();
    event.preventDefault();
  };
  const onContextMenu = (event: ReactMouseEvent) => {
    if (touchLayout) return;
    event.preventDefault();
    const width = 200;
    const height = 48;
    setMenu({
      x: Math.max(MENU_MARGIN, Math.min(event.clientX, window.innerWidth - width - MENU_MARGIN)),
      y: Math.max(MENU_MARGIN, Math.min(event.clientY, window.innerHeight - height - MENU_MARGIN)),
    });
  };

  const offset = dragOffset ?? (open ? SWIPE_REVEAL_PX : 0);
  return (
    <div className="kov-swipe relative overflow-hidden rounded-[18px]">
      {offset > 0 ? (
        <button
          type="button"
          aria-label={label}
          disabled={disabled}
          onClick={remove}
          className={cx('kov-swipe-delete absolute inset-y-0 right-0 flex items-center justify-center text-xs font-semibold', disabled && 'opacity-50')}
          style={{ width: SWIPE_REVEAL_PX }}
        >
          Удалить
        </button>
      ) : null}
      <div
        className="kov-swipe-card relative"
        style={{
          transform: `translateX(${-offset}px)`,
          transition: dragOffset === null ? 'transform 220ms var(--app-ease-soft)' : 'none',
          touchAction: touchLayout ? 'pan-y' : undefined,
        }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
        onClickCapture={onClickCapture}
        onContextMenu={onContextMenu}
      >
        {children}
      </div>
      {menu !== null
        ? createPortal(
            <div
              ref={menuRef}
              role="menu"
              aria-label={label}
              className="kov-floating-menu fixed z-[600] min-w-[12rem] rounded-2xl border border-border-dim bg-paper p-1 shadow-[var(--app-shadow-lift)]"
              style={{ left: menu.x, top: menu.y }}
            >
              <button
                type="button"
                role="menuitem"
                disabled={disabled}
                onClick={remove}
                className="block w-full rounded-xl px-3 py-2 text-left text-sm text-[#b65a6b] hover:bg-surface-2 disabled:opacity-50"
              >
                {label}
              </button>
            </div>,
            document.body,
          )
        : null}
    </div>
  );
}
