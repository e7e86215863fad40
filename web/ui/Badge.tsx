import type { ReactNode } from 'react';
import { cx } from './classNames';

export type BadgeVariant = 'default' | 'blue' | 'green';

const VARIANT_CLASSES: Record<BadgeVariant, string> = {
  default: 'border-border-dim bg-transparent text-ink-soft',
  blue: 'border-transparent bg-accent-soft text-ink-strong',
  green: 'border-transparent bg-accent text-paper',
};

export interface BadgeProps {
  readonly variant?: BadgeVariant;
  readonly className?: string;
  readonly children?: ReactNode;
}

/** A small pill with text: outlined and muted, accent-tinted ("blue") or accent-filled ("green"). */
export function Badge({ variant = 'default', className, children }: BadgeProps) {
  return (
    <span
      className={cx(
        'inline-flex items-center gap-1 whitespace-nowrap rounded-full border px-2 py-0.5 text-[11px] font-semibold leading-4',
        VARIANT_CLASSES[variant],
        className,
      )}
    >
      {children}
    </span>
  );
}
