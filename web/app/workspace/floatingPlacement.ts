/** Margin of floating menus to the window edges and gap below their anchor. */
export const FLOATING_MARGIN_PX = 8;

/** Where a floating menu of the given size goes: at the pointer, else under the anchor's right edge, else at the margin; always inside the window. */
export function placeFloatingMenu(
  size: { width: number; height: number },
  viewport: { width: number; height: number },
  at: { x: number; y: number } | null,
  anchor: { right: number; bottom: number } | null,
): { left: number; top: number } {
  let left = FLOATING_MARGIN_PX;
  let top = FLOATING_MARGIN_PX;
  if (at !== null) {
    left = at.x;
    top = at.y;
  } else if (anchor !== null) {
    left = anchor.right - size.width;
    top = anchor.bottom + FLOATING_MARGIN_PX;
  }
  left = Math.min(left, viewport.width - size.width - FLOATING_MARGIN_PX);
  top = Math.min(top, viewport.height - size.height - FLOATING_MARGIN_PX);
  return { left: Math.max(FLOATING_MARGIN_PX, left), top: Math.max(FLOATING_MARGIN_PX, top) };
}
