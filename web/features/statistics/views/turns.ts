import { useEffect, useState } from 'react';

// The heavy parts of the report (a chart over a long period, the calendar of
// a year) are mounted in turns, a chart layer by layer (the frame with its
// axes, then the series, then the marks). Each turn mounts one layer of one
// part, and the next turn starts only after that layer has been painted, so
// no task of the browser holds more than one layer. A part near the view goes
// before one that is not, and is finished before the next one starts; a part
// far from the view waits until the browser is idle or it comes near.

interface Turn {
  /** Mounts the next layer; true while more layers remain. */
  readonly step: () => boolean;
  near: boolean;
}

const waiting: Turn[] = [];
let turnOpen = false;

/** Two frames and a task: the layer mounted in the last turn has been laid out, measured and painted by then. */
function afterPaint(next: () => void): void {
  requestAnimationFrame(() => requestAnimationFrame(() => window.setTimeout(next, 0)));
}

function nextTurn(): void {
  if (turnOpen) return;
  const turn = waiting.find((entry) => entry.near) ?? waiting[0];
  if (!turn) return;
  turnOpen = true;
  if (!turn.step()) waiting.splice(waiting.indexOf(turn), 1);
  afterPaint(() => {
    turnOpen = false;
    nextTurn();
  });
}

function enqueue(turn: Turn): () => void {
  if (!waiting.includes(turn)) waiting.push(turn);
  nextTurn();
  return () => {
    const index = waiting.indexOf(turn);
    if (index >= 0) waiting.splice(index, 1);
  };
}

const NEAR_VIEW_MARGIN = '400px 0px';
const IDLE_TIMEOUT_MS = 2000;

/** A part's place (a callback ref for the element that will hold it) and how many of its layers may be mounted there. */
export interface Turns {
  readonly place: (element: Element | null) => void;
  readonly layers: number;
}

const hasObservers = () => typeof IntersectionObserver !== 'undefined' && typeof requestAnimationFrame !== 'undefined';

/**
 * How many of a part's `layers` may be mounted in its place: none until its
 * first turn, one more each turn, all of them for good at the end. Turns are
 * asked for once the place is in the page, when it comes within 400 px of the
 * view or when the browser is idle. When `drawing` (what the layers show)
 * changes, the part is drawn again from its first layer. Without the
 * browser's observers (tests, old engines) all layers are there at once.
 */
export function useTurns(layers: number, drawing?: unknown): Turns {
  const [state, setState] = useState(() => ({ drawing, shown: hasObservers() ? 0 : layers }));
  if (state.drawing !== drawing) setState({ drawing, shown: hasObservers() ? 0 : layers });
  const shown = state.drawing === drawing ? state.shown : 0;
  const [element, place] = useState<Element | null>(null);
  const done = shown >= layers;
  useEffect(() => {
    if (done || element === null) return;
    let granted = 0;
    const turn: Turn = {
      step: () => {
        granted = Math.min(layers, granted + 1);
        setState((current) => (current.drawing === drawing ? { drawing, shown: Math.max(current.shown, granted) } : current));
        return granted < layers;
      },
      near: false,
    };
    let leave: (() => void) | null = null;
    const ask = () => {
      leave ??= enqueue(turn);
    };
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        turn.near = true;
        ask();
      },
      { rootMargin: NEAR_VIEW_MARGIN },
    );
    observer.observe(element);
    const idle = whenIdle(ask);
    return () => {
      observer.disconnect();
      idle();
      leave?.();
    };
  }, [element, done, layers, drawing]);
  return { place, layers: Math.min(shown, layers) };
}

/** Calls `callback` once the browser is idle (or after a timeout where it has no idle callbacks); returns the cancel. */
function whenIdle(callback: () => void): () => void {
  if (typeof requestIdleCallback === 'function') {
    const handle = requestIdleCallback(callback, { timeout: IDLE_TIMEOUT_MS });
    return () => cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(callback, IDLE_TIMEOUT_MS);
  return () => window.clearTimeout(timer);
}
