import { useCallback, useMemo, useRef, useState, type RefObject } from 'react';
import { useDismiss } from './useDismiss';

/** Whether a context menu is open and where (viewport pixels). */
export interface ContextMenuOpenState {
  readonly open: boolean;
  readonly position: { readonly x: number; readonly y: number } | null;
  /** Opened from the keyboard: the first row takes the focus. */
  readonly fromKeyboard?: boolean;
}

/** One context menu's state with its element and operations. */
export interface ContextMenuState {
  readonly state: ContextMenuOpenState;
  readonly menuRef: RefObject<HTMLDivElement | null>;
  show(x: number, y: number, fromKeyboard?: boolean): void;
  dismiss(): void;
}

const CLOSED: ContextMenuOpenState = { open: false, position: null };

/**
 * The open state of one context menu. While open, a pointer down outside the
 * menu element or the Escape key dismisses it. `show` and `dismiss` keep their
 * identity for the caller's lifetime.
 */
export function useContextMenuState(): ContextMenuState {
  const [state, setState] = useState<ContextMenuOpenState>(CLOSED);
  const menuRef = useRef<HTMLDivElement | null>(null);
  const show = useCallback((x: number, y: number, fromKeyboard = false) => setState({ open: true, position: { x, y }, fromKeyboard }), []);
  const dismiss = useCallback(() => setState(CLOSED), []);
  const inside = useMemo(() => [menuRef], []);
  useDismiss(state.open, inside, dismiss);
  return useMemo(() => ({ state, menuRef, show, dismiss }), [state, show, dismiss]);
}
