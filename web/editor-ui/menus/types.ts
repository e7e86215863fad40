import type { ReactNode } from 'react';

/** A custom row of the editor context menu. */
export interface ContextMenuItem {
  readonly id: string;
  readonly label: string;
  readonly icon?: ReactNode;
  readonly hint?: string;
  readonly disabled?: boolean;
  readonly destructive?: boolean;
  onSelect(): void;
}
