import { useEffect, useRef, useState } from 'react';
import { cx } from '../shared';
import { GROUP_MODES, type GroupMode } from './timeline';

export interface GroupModeMenuProps {
  readonly mode: GroupMode;
  readonly onChange: (mode: GroupMode) => void;
}

/** The grouping switch: a button with the current mode opening a menu of the three modes. */
export function GroupModeMenu({ mode, onChange }: GroupModeMenuProps) {
  const [open, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement | null>(null);
  const menuRef = useRef<HTMLDivElement | null>(null);
  const label = GROUP_MODES.find((entry) => entry.mode === mode)!.label;

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!menuRef.current?.contains(target) && !buttonRef.current?.contains(target)) setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      setOpen(false);
      buttonRef.current?.focus();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('keydown', onKeyDown, true);
    menuRef.current?.querySelector<HTMLElement>('[aria-current="true"]')?.focus();
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('keydown', onKeyDown, true);
    };
  }, [open]);

  return (
    <div className="relative">
      <button
        ref={buttonRef}
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="kov-group-mode inline-flex h-9 items-center gap-1 rounded-full border border-border-dim bg-paper px-3 text-xs font-semibold text-ink"
      >
        {label}
        <span aria-hidden="true">▾</span>
      </button>
      {open ? (
        <div
          ref={menuRef}
          role="menu"
          aria-label="Группировка"
          className="absolute left-0 top-full z-30 mt-1 w-40 rounded-2xl border border-border-dim bg-paper p-1 shadow-[var(--app-shadow-lift)]"
        >
          {GROUP_MODES.map((entry) => (
            <button
              key={entry.mode}
              type="button"
              role="menuitem"
              aria-current={entry.mode === mode ? 'true' : undefined}
              onClick={() => {
                onChange(entry.mode);
                setOpen(false);
              }}
              className={cx(
                'block w-full rounded-xl px-3 py-2 text-left text-sm hover:bg-surface-2',
                entry.mode === mode ? 'bg-accent-soft font-semibold text-ink-strong' : 'text-ink',
              )}
            >
              {entry.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
