/** Viewport size in CSS pixels. */
export interface ViewportSize {
  readonly width: number;
  readonly height: number;
}

/** The page's current viewport. */
export function currentViewport(): ViewportSize {
  return { width: window.innerWidth, height: window.innerHeight };
}

const MENU_MARGIN = 8;

/**
 * Keeps a menu of the given size opened at (x, y) inside the viewport with an
 * 8 px margin: first pulled left and up when it overflows right or bottom,
 * then pushed right and down to the margin.
 */
export function clampMenuPosition(
  x: number,
  y: number,
  size: { readonly width: number; readonly height: number },
  viewport: ViewportSize,
): { x: number; y: number } {
  let left = x;
  let top = y;
  if (left + size.width > viewport.width - MENU_MARGIN) left = viewport.width - size.width - MENU_MARGIN;
  if (top + size.height > viewport.height - MENU_MARGIN) top = viewport.height - size.height - MENU_MARGIN;
  return { x: Math.max(left, MENU_MARGIN), y: Math.max(top, MENU_MARGIN) };
}

export type PopoverPlacement = 'below' | 'above';

/** The rectangle of the control that opens a popover. */
export interface TriggerRect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly bottom: number;
}

/** Where a popover goes: its left and top edges, and whether it hangs up from the trigger. */
export interface PopoverPosition {
  readonly left: number;
  readonly top: number;
  readonly side: PopoverPlacement;
}

/**
 * Places a popover beside its trigger: centred on it and kept 8 px inside the
 * viewport sideways; 8 px below or above it as asked, flipping to the other
 * side when the asked side leaves less than the margin.
 */
export function placePopover(
  trigger: TriggerRect,
  size: { readonly width: number; readonly height: number },
  viewport: ViewportSize,
  placement: PopoverPlacement,
  margin = 8,
  gap = 8,
): PopoverPosition {
  const centred = trigger.left + trigger.width / 2 - size.width / 2;
  const left = Math.max(margin, Math.min(centred, viewport.width - size.width - margin));
  const belowTop = trigger.bottom + gap;
  const aboveBottom = trigger.top - gap;
  const fitsBelow = belowTop + size.height <= viewport.height - margin;
  const fitsAbove = aboveBottom - size.height >= margin;
  const side: PopoverPlacement = placement === 'below' ? (fitsBelow ? 'below' : 'above') : fitsAbove ? 'above' : 'below';
  return { left, top: side === 'below' ? belowTop : aboveBottom - size.height, side };
}
