/** A touch that starts this close to the left edge may open the sidebar. */
export const EDGE_SWIPE_ZONE_PX = 48;
/** Rightward travel needed to open. */
export const EDGE_SWIPE_MIN_TRAVEL_PX = 52;
/** How much the horizontal travel must exceed the vertical one. */
export const EDGE_SWIPE_DOMINANCE = 1.15;
/** Vertical travel that ends the gesture. */
export const EDGE_SWIPE_CANCEL_PX = 36;

interface Point {
  readonly x: number;
  readonly y: number;
}

/** Follows one touch from the left edge and tells, at its end, whether it swiped the sidebar open. */
export class EdgeSwipeTracker {
  private origin: Point | null = null;

  /** A touch began; only a single touch near the left edge is followed. */
  start(touches: readonly Point[]): void {
    this.origin = touches.length === 1 && touches[0]!.x <= EDGE_SWIPE_ZONE_PX ? touches[0]! : null;
  }

  /** A touch moved; a mostly vertical move past 36 px ends the gesture. */
  move(touches: readonly Point[]): void {
    if (this.origin === null || touches.length !== 1) return;
    const dx = Math.abs(touches[0]!.x - this.origin.x);
    const dy = Math.abs(touches[0]!.y - this.origin.y);
    if (dy > EDGE_SWIPE_CANCEL_PX && dy > EDGE_SWIPE_DOMINANCE * dx) this.origin = null;
  }

  /** The touch ended at a point; true when it travelled far enough rightward, mostly horizontally. */
  end(point: Point | null): boolean {
    const origin = this.origin;
    this.origin = null;
    if (origin === null || point === null) return false;
    const dx = point.x - origin.x;
    const dy = Math.abs(point.y - origin.y);
    return dx >= EDGE_SWIPE_MIN_TRAVEL_PX && dx >= EDGE_SWIPE_DOMINANCE * dy;
  }

  /** The touch was cancelled. */
  cancel(): void {
    this.origin = null;
  }
}
