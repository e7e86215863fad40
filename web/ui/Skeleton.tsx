import { cx } from './classNames';

/**
 * A shimmering placeholder block, hidden from assistive technology. Size and
 * shape come from the class names; corners are rounded unless they set their own.
 */
export function Skeleton({ className }: { readonly className?: string }) {
  const ownRadius = /(^|\s)rounded/.test(className ?? '');
  return <div aria-hidden="true" className={cx('app-skeleton', !ownRadius && 'rounded-lg', className)} />;
}
