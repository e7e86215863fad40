/** The narrowest the work area gets, in pixels. */
export const MIN_WORK_AREA_WIDTH = 520;

/** How much one arrow key on a handle changes the width, in pixels. */
export const WIDTH_KEY_STEP = 24;

/** The work area stays centred, so each edge follows the pointer: the width moves by twice the travel. */
export const DRAG_TRAVEL_FACTOR = 2;

/** Which edge of the work area a handle sits on. */
export type ResizeSide = 'left' | 'right';

/**
 * The width held within [520, upper bound] and rounded to a whole pixel. The
 * upper bound is the track's width (floored, never below 520), or, when the
 * track cannot be measured (null), the width itself.
 */
export function clampWorkAreaWidth(width: number, trackWidth: number | null): number {
  const upper = Math.max(MIN_WORK_AREA_WIDTH, Math.floor(trackWidth ?? width));
  return Math.round(Math.min(Math.max(width, MIN_WORK_AREA_WIDTH), upper));
}

/** The width a drag asks for (before clamping): the right handle follows the pointer, the left one mirrors it. */
export function draggedWidth(startWidth: number, startX: number, pointerX: number, side: ResizeSide): number {
  const travel = pointerX - startX;
  return startWidth + DRAG_TRAVEL_FACTOR * (side === 'left' ? -travel : travel);
}

/**
 * The width an arrow key asks for (before clamping), or null for any other
 * key: ArrowRight widens on the right handle and narrows on the left one.
 */
export function keyedWidth(currentWidth: number, key: string, side: ResizeSide): number | null {
  if (key !== 'ArrowRight' && key !== 'ArrowLeft') return null;
  const direction = (key === 'ArrowRight' ? 1 : -1) * (side === 'left' ? -1 : 1);
  return currentWidth + direction * WIDTH_KEY_STEP;
}

/** A usable width: a finite number above 0, else null. */
export function usableWidth(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null;
}
