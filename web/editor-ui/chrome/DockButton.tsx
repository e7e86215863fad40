import type { ButtonHTMLAttributes } from 'react';
import { cx } from '../../ui';
import type { DockVariant } from './bindings';

export interface DockButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  readonly label: string;
  readonly variant: DockVariant;
}

/** A round button of the dock (40 px floating, 32 px in the surface) with its label as name and tooltip; keeps the editor's focus. */
export function DockButton({ label, variant, className, children, onMouseDown, ...rest }: DockButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      className={cx('kov-dock-button', `kov-dock-button-${variant}`, className)}
      onMouseDown={(event) => {
        event.preventDefault();
        onMouseDown?.(event);
      }}
      {...rest}
    >
      {children}
    </button>
  );
}

/** The mood glyph's size on a dock button of this look. */
export function dockGlyphSize(variant: DockVariant): number {
  return variant === 'surface' ? 23 : 26;
}
