/** Width of the delete button a swipe reveals. */
export const SWIPE_REVEAL_PX = 76;
/** A released swipe stays open from this offset. */
export const SWIPE_OPEN_MIN_PX = 34;
/** Horizontal travel before a drag begins. */
export const SWIPE_START_PX = 8;
/** How much the horizontal travel must exceed the vertical one. */
export const SWIPE_DOMINANCE = 1.35;

/** Whether a move has become a horizontal drag. */
export function swipeBegins(dx: number, dy: number): boolean {
  return Math.abs(dx) > SWIPE_START_PX && Math.abs(dx) > SWIPE_DOMINANCE * Math.abs(dy);
}

/** The card's offset during a drag: the start offset minus the rightward travel, within 0…76 px. */
export function swipeOffset(startOffset: number, dx: number): number {
  return Math.min(SWIPE_REVEAL_PX, Math.max(0, startOffset - dx));
}

/** Whether a released drag leaves the swipe open. */
export function swipeStaysOpen(offset: number): boolean {
  return offset >= SWIPE_OPEN_MIN_PX;
}
