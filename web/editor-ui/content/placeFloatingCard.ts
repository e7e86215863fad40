/** A rectangle as the page measures it. */
export interface Rect {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
  readonly width: number;
  readonly height: number;
}

/** A card's offsets inside its container. */
export interface CardOffset {
  readonly top: number;
  readonly left: number;
}

const EDGE = 12;
const GAP = 6;

/** The first guess: 6 px under the anchor, aligned with its left edge, relative to the container. */
export function cardOffsetUnder(anchor: Rect, container: Rect): CardOffset {
  return { top: anchor.bottom - container.top + GAP, left: anchor.left - container.left };
}

/**
 * The correction once the card has been measured where the first guess put
 * it: pulled left when it passes the window's right edge less 12 px (never
 * before the container's left), and put above the anchor when it passes the
 * window's bottom less 12 px.
 */
export function fitCardOffset(
  offset: CardOffset,
  card: Rect,
  anchor: Rect,
  container: Rect,
  viewport: { readonly width: number; readonly height: number },
): CardOffset {
  let { top, left } = offset;
  if (card.right > viewport.width - EDGE) left = Math.max(0, viewport.width - EDGE - card.width - container.left);
  if (card.bottom > viewport.height - EDGE) top = anchor.top - container.top - card.height - GAP;
  return { top, left };
}

function apply(card: HTMLElement, offset: CardOffset): void {
  card.style.top = `${offset.top}px`;
  card.style.left = `${offset.left}px`;
}

/**
 * Places a card under its anchor at once, then in the next animation frame
 * measures it and moves it inside the window. Returns a function that cancels
 * the pending correction.
 */
export function placeFloatingCard(card: HTMLElement, anchor: Rect, container: HTMLElement): () => void {
  const first = cardOffsetUnder(anchor, container.getBoundingClientRect());
  apply(card, first);
  const frame = requestAnimationFrame(() => {
    const viewport = { width: window.innerWidth, height: window.innerHeight };
    const box = container.getBoundingClientRect();
    // Layout sizes, not the painted box: the card's entry animation scales and shifts it.
    const left = box.left + first.left;
    const top = box.top + first.top;
    const { offsetWidth: width, offsetHeight: height } = card;
    const measured = { left, top, width, height, right: left + width, bottom: top + height };
    apply(card, fitCardOffset(first, measured, anchor, box, viewport));
  });
  return () => cancelAnimationFrame(frame);
}
