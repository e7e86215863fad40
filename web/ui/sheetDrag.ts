/** A release further down than this closes the sheet (px). */
export const SHEET_CLOSE_DISTANCE = 88;
/** A release further down than this closes the sheet when it is also moving fast (px). */
export const SHEET_FLICK_DISTANCE = 36;
/** The speed that makes a short drag a flick (px per ms). */
export const SHEET_FLICK_VELOCITY = 0.7;
/** Length of the snap-back and follow transition (ms). */
export const SHEET_SNAP_MS = 220;

/**
 * Follows one drag of a bottom sheet's handle. The offset never goes above the
 * resting place; `release` tells whether the drag closes the sheet.
 */
export class SheetDragTracker {
  private readonly startY: number;
  private lastY: number;
  private lastTime: number;
  private velocity = 0;
  private currentOffset = 0;

  constructor(y: number, time: number) {
    this.startY = y;
    this.lastY = y;
    this.lastTime = time;
  }

  /** The sheet's downward offset so far (px, never negative). */
  get offset(): number {
    return this.currentOffset;
  }

  /** Records a pointer move and returns the new offset. */
  move(y: number, time: number): number {
    this.velocity = (y - this.lastY) / Math.max(time - this.lastTime, 1);
    this.lastY = y;
    this.lastTime = time;
    this.currentOffset = Math.max(0, y - this.startY);
    return this.currentOffset;
  }

  /** True when letting go now should close the sheet: far enough, or a fast flick. */
  release(): boolean {
    return (
      this.currentOffset > SHEET_CLOSE_DISTANCE ||
      (this.currentOffset > SHEET_FLICK_DISTANCE && this.velocity > SHEET_FLICK_VELOCITY)
    );
  }
}
