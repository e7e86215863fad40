import { useId, type ReactNode } from 'react';
import { cx } from './classNames';

export interface BrandMarkProps {
  /** Edge length in px. */
  readonly size?: number;
  readonly className?: string;
  /** Hidden from assistive technology (the default); otherwise an image named by `title`. */
  readonly decorative?: boolean;
  readonly title?: string;
}

/**
 * The product's mark: a rounded square tile with a warm light gradient, a thin
 * border and a dark monogram. Gradient ids are unique per instance, so several
 * marks on one page never borrow each other's paint.
 */
export function BrandMark({ size = 40, className, decorative = true, title = 'Kov' }: BrandMarkProps) {
  const instance = useId().replace(/[^a-zA-Z0-9_-]/g, '');
  const backgroundId = `kov-brand-bg-${instance}`;
  const markId = `kov-brand-mark-${instance}`;
  const accessibility = decorative
    ? { 'aria-hidden': true as const, focusable: 'false' as const }
    : { role: 'img' as const, 'aria-label': title };
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 48 48"
      fill="none"
      xmlns="http://www.w3.org/2000/svg"
      className={cx('shrink-0', className)}
      {...accessibility}
    >
      {decorative ? null : <title>{title}</title>}
      <defs>
        <linearGradient id={backgroundId} x1="6" y1="3" x2="42" y2="46" gradientUnits="userSpaceOnUse">
          <stop offset="0" stopColor="#fffdf9" />
          <stop offset="0.55" stopColor="#f6eee2" />
          <stop offset="1" stopColor="#e9dcc8" />
        </linearGradient>
        <linearGradient id={markId} x1="16" y1="12" x2="33" y2="36" gradientUnits="userSpaceOnUse">
          <stop offset="0" stopColor="#433422" />
          <stop offset="1" stopColor="#6f5b45" />
        </linearGradient>
      </defs>
      <rect x="0.75" y="0.75" width="46.5" height="46.5" rx="12.5" fill={`url(#${backgroundId})`} />
      <rect x="0.75" y="0.75" width="46.5" height="46.5" rx="12.5" stroke="#8b7355" strokeOpacity="0.3" strokeWidth="1.5" />
      <path
        d="M18 14v20M30 14 19.5 24 30 34"
        stroke={`url(#${markId})`}
        strokeWidth="4.2"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
      <circle cx="32.4" cy="24" r="2.7" fill="#c8774e" />
    </svg>
  );
}

export interface BrandLockupProps {
  readonly subtitle?: ReactNode;
  readonly markSize?: number;
  readonly className?: string;
  readonly markClassName?: string;
}

/** The mark followed by the product name in the display font and, when given, a small upper-case subtitle. */
export function BrandLockup({ subtitle, markSize = 40, className, markClassName }: BrandLockupProps) {
  return (
    <div className={cx('flex items-center gap-3', className)}>
      <BrandMark size={markSize} className={markClassName} />
      <div className="flex min-w-0 flex-col leading-none">
        <span className="app-display text-[1.35rem] font-semibold tracking-tight text-ink-strong">Kov</span>
        {subtitle ? (
          <span className="mt-1.5 text-[10px] font-bold uppercase tracking-[0.18em] text-ink-soft">{subtitle}</span>
        ) : null}
      </div>
    </div>
  );
}
