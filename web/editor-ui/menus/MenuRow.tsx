import type { CSSProperties, MouseEvent, ReactNode } from 'react';
import { cx } from '../../ui';

export interface MenuRowProps {
  readonly label: string;
  readonly icon: ReactNode;
  readonly hint?: string;
  readonly checked?: boolean;
  readonly active?: boolean;
  readonly disabled?: boolean;
  readonly destructive?: boolean;
  /** Colours of the row and its chip when it carries a look of its own (an active callout). */
  readonly tint?: { readonly text: string; readonly background: string; readonly border: string };
  readonly onChoose: () => void;
}

/**
 * One row of the editor context menu: an icon chip, the label, an optional
 * shortcut hint and check. It acts on mouse down with the default cancelled and
 * the event stopped, so the editor keeps its focus; a disabled row does nothing.
 * Its accessible name is what it shows: the label, then the shortcut hint.
 */
export function MenuRow({ label, icon, hint, checked, active, disabled, destructive, tint, onChoose }: MenuRowProps) {
  const onMouseDown = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (!disabled) onChoose();
  };
  // Keyboard activation (Enter or Space on a focused row) arrives as a click without a pointer.
  const onClick = (event: MouseEvent) => {
    if (event.detail === 0 && !disabled) onChoose();
  };
  const rowStyle: CSSProperties | undefined = tint ? { color: tint.text, backgroundColor: tint.background } : undefined;
  const chipStyle: CSSProperties | undefined = tint ? { borderColor: tint.border, color: tint.text } : undefined;
  return (
    <div
      role="menuitem"
      aria-label={hint ? `${label} ${hint}` : label}
      aria-disabled={disabled || undefined}
      data-active={active || undefined}
      tabIndex={-1}
      className={cx(
        'kov-menu-row',
        active && !tint && 'kov-menu-row-active',
        disabled && 'kov-menu-row-disabled',
        destructive && 'kov-menu-row-destructive',
      )}
      style={rowStyle}
      onMouseDown={onMouseDown}
      onClick={onClick}
    >
      <span className="kov-menu-chip" style={chipStyle} aria-hidden="true">
        {icon}
      </span>
      <span className="kov-menu-label">{label}</span>
      {hint ? <span className="kov-menu-hint" aria-hidden="true">{hint}</span> : null}
      {checked ? <span className="kov-menu-check" aria-hidden="true">✓</span> : null}
    </div>
  );
}
