import { useEffect, useRef, type RefObject } from 'react';

/**
 * While `open`, calls `onDismiss` on a pointer down whose target lies outside
 * every element of `inside`, and on the Escape key. The listeners are on the
 * document and leave when `open` turns false or the caller unmounts.
 */
export function useDismiss(open: boolean, inside: ReadonlyArray<RefObject<HTMLElement | null>>, onDismiss: () => void): void {
  const latest = useRef({ inside, onDismiss });
  latest.current = { inside, onDismiss };
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target;
      const within = latest.current.inside.some((ref) => target instanceof Node && ref.current?.contains(target));
      if (!within) latest.current.onDismiss();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') latest.current.onDismiss();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('keydown', onKeyDown);
    };
  }, [open]);
}
