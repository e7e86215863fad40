/** Movement (px) after which a gesture's axis is decided. */
export const SWIPE_AXIS_LOCK = 12;
/** How much the horizontal distance must exceed the vertical one. */
export const SWIPE_AXIS_RATIO = 1.2;
/** The horizontal distance (px) that changes the step. */
export const SWIPE_STEP_DISTANCE = 54;

/** What a finished swipe asks for. */
export type SwipeOutcome = 'next' | 'back' | null;

/**
 * Follows one touch between the tracker's steps: the axis is locked once the
 * finger moved more than 12 px (horizontal when dx exceeds 1.2 × dy); a
 * horizontal release of at least 54 px with dx at least 1.2 × dy goes to the
 * next step when moving left and to the previous one when moving right.
 */
export class SwipeGesture {
  private readonly startX: number;
  private readonly startY: number;
  private axis: 'horizontal' | 'vertical' | null = null;

  constructor(x: number, y: number) {
    this.startX = x;
    this.startY = y;
  }

  /** Records a move; true while the gesture is horizontal (the page must not scroll). */
  move(x: number, y: number): boolean {
    if (this.axis === null) {
      const dx = Math.abs(x - this.startX);
      const dy = Math.abs(y - this.startY);
      if (dx > SWIPE_AXIS_LOCK || dy > SWIPE_AXIS_LOCK) this.axis = dx > dy * SWIPE_AXIS_RATIO ? 'horizontal' : 'vertical';
    }
    return this.axis === 'horizontal';
  }

  /** The outcome of letting go at a point. */
  release(x: number, y: number): SwipeOutcome {
    this.move(x, y);
    if (this.axis !== 'horizontal') return null;
    const dx = x - this.startX;
    const dy = Math.abs(y - this.startY);
    if (Math.abs(dx) < SWIPE_STEP_DISTANCE || Math.abs(dx) < dy * SWIPE_AXIS_RATIO) return null;
    return dx < 0 ? 'next' : 'back';
  }
}

const IGNORED = 'button, input, textarea, select, a, [role="button"], [contenteditable=""], [contenteditable="true"], [data-mood-swipe-ignore]';

/** Whether a touch starting on this element may begin a swipe (not on a control or an ignored element). */
export function canStartSwipe(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return true;
  return target.closest(IGNORED) === null;
}
