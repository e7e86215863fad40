import { forwardRef, type ButtonHTMLAttributes } from 'react';
import { cx } from '../../ui/classNames';

export type ButtonVariant = 'default' | 'ghost' | 'outline';
export type ButtonSize = 'sm' | 'md' | 'icon';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  readonly variant?: ButtonVariant;
  readonly size?: ButtonSize;
  /** Forces the filled accent look whatever the variant. */
  readonly active?: boolean;
}

const FILLED = 'bg-accent text-paper shadow-[var(--app-shadow-chip)] hover:bg-accent-strong';

const VARIANT_CLASSES: Record<ButtonVariant, string> = {
  default: FILLED,
  ghost: 'bg-transparent text-ink hover:bg-surface-2 hover:text-ink-strong',
  outline: 'border border-border-dim bg-paper text-ink hover:border-accent hover:text-ink-strong',
};

const SIZE_CLASSES: Record<ButtonSize, string> = {
  sm: 'h-7 px-2 text-xs',
  md: 'h-8 px-3 text-sm',
  icon: 'h-8 w-8 p-0',
};

/**
 * The generic native button: three looks, three sizes, 12 px corners, a slight
 * press-in and a focus ring. Disabled buttons fade to 40 % and take no pointer
 * events. Forwards its ref to the button element.
 */
export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = 'ghost', size = 'md', active = false, disabled, className, type = 'button', style, ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      disabled={disabled}
      data-active={active ? 'true' : undefined}
      className={cx(
        'inline-flex shrink-0 select-none items-center justify-center gap-1.5 whitespace-nowrap rounded-[12px] font-semibold',
        'transition-[background-color,border-color,color,box-shadow,scale,opacity] duration-150 active:scale-[0.985]',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent/45 focus-visible:ring-offset-1 focus-visible:ring-offset-paper',
        SIZE_CLASSES[size],
        active ? FILLED : VARIANT_CLASSES[variant],
        disabled && 'pointer-events-none opacity-40',
        className,
      )}
      style={disabled ? { opacity: 0.4, pointerEvents: 'none', ...style } : style}
      {...rest}
    />
  );
});
Button.displayName = 'Button';
