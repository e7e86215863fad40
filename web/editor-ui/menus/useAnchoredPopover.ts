import { useLayoutEffect, useState, type RefObject } from 'react';
import { currentViewport, placePopover, type PopoverPlacement, type PopoverPosition } from './placement';

/**
 * The position of a popover beside its trigger while `open`: computed before
 * the first paint (with `assumed` as its size until the panel can be measured)
 * and again on every window resize and every scroll; null while closed or not yet placed.
 */
export function useAnchoredPopover(
  open: boolean,
  triggerRef: RefObject<HTMLElement | null>,
  panelRef: RefObject<HTMLElement | null>,
  placement: PopoverPlacement,
  assumed: { readonly width: number; readonly height: number },
): PopoverPosition | null {
  const [position, setPosition] = useState<PopoverPosition | null>(null);
  const { width, height } = assumed;
  useLayoutEffect(() => {
    if (!open) return;
    const update = () => {
      const trigger = triggerRef.current;
      if (!trigger) return;
      const panel = panelRef.current;
      const measured = panel && panel.offsetWidth > 0 ? { width: panel.offsetWidth, height: panel.offsetHeight } : { width, height };
      setPosition(placePopover(trigger.getBoundingClientRect(), measured, currentViewport(), placement));
    };
    update();
    window.addEventListener('resize', update);
    window.addEventListener('scroll', update, true);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('scroll', update, true);
      setPosition(null);
    };
  }, [open, placement, triggerRef, panelRef, width, height]);
  return open ? position : null;
}
