import type { ReactNode } from 'react';
import { cx } from '../../ui/classNames';

export interface ToolbarGroupProps {
  readonly children?: ReactNode;
  readonly className?: string;
  readonly 'aria-label'?: string;
}

/** A row of related controls announced as a group, 2 px apart. */
export function ToolbarGroup({ children, className, 'aria-label': ariaLabel }: ToolbarGroupProps) {
  return (
    <div role="group" aria-label={ariaLabel} className={cx('flex items-center gap-[2px]', className)}>
      {children}
    </div>
  );
}
