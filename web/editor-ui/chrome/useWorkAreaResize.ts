import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
} from 'react';
import { clampWorkAreaWidth, draggedWidth, keyedWidth, MIN_WORK_AREA_WIDTH, usableWidth, type ResizeSide } from './workAreaWidth';

export interface WorkAreaResizeOptions {
  readonly enabled: boolean;
  /** The outer track whose width bounds the work area. */
  readonly track: HTMLElement | null;
  /** The content column whose width is changed. */
  readonly content: HTMLElement | null;
  readonly contentWidthPx?: number | null;
  readonly onContentWidthChange?: (width: number) => void;
  readonly onContentWidthCommit?: (width: number) => void;
}

export interface WorkAreaResize {
  /** Starts a drag from a handle's pointer down. */
  beginResize(side: ResizeSide, event: ReactPointerEvent<HTMLElement>): void;
  /** A width held within [520, the track's width]. */
  clampWidth(width: number): number;
  /** Arrow keys on a handle: ±24 px, committed at once. */
  handleResizeKeyDown(side: ResizeSide, event: ReactKeyboardEvent<HTMLElement>): void;
  readonly isResizing: boolean;
}

/** An element's rendered width, or null when it has none to measure. */
function measuredWidth(element: HTMLElement | null): number | null {
  return usableWidth(element?.getBoundingClientRect().width);
}

/** The track's width, followed while it changes size. */
function useTrackWidth(track: HTMLElement | null): number | null {
  const [width, setWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    if (!track) return;
    const measure = () => setWidth(measuredWidth(track));
    measure();
    if (typeof ResizeObserver === 'undefined') {
      window.addEventListener('resize', measure);
      return () => window.removeEventListener('resize', measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(track);
    return () => observer.disconnect();
  }, [track]);
  return width;
}

/**
 * The work area's width handles: a drag changes the width by twice the
 * pointer's travel (reported live, committed once on release), an arrow key
 * by 24 px (committed at once). Every width is held within [520, the track's
 * width]. Nothing happens while not enabled. A drag cut short by unmounting
 * restores the page's cursor and text selection.
 */
export function useWorkAreaResize({
  enabled,
  track,
  content,
  contentWidthPx,
  onContentWidthChange,
  onContentWidthCommit,
}: WorkAreaResizeOptions): WorkAreaResize {
  const trackWidth = useTrackWidth(track);
  const [isResizing, setIsResizing] = useState(false);
  const lastWidth = useRef<number | null>(null);
  const endDrag = useRef<(() => void) | null>(null);
  const latest = useRef({ enabled, content, onContentWidthChange, onContentWidthCommit });
  useLayoutEffect(() => {
    latest.current = { enabled, content, onContentWidthChange, onContentWidthCommit };
  });
  useLayoutEffect(() => {
    const received = usableWidth(contentWidthPx);
    if (received !== null) lastWidth.current = received;
  }, [contentWidthPx]);

  const clampWidth = useCallback((width: number) => clampWorkAreaWidth(width, trackWidth), [trackWidth]);

  const currentWidth = useCallback(
    () => clampWidth(lastWidth.current ?? measuredWidth(latest.current.content) ?? MIN_WORK_AREA_WIDTH),
    [clampWidth],
  );

  const setWidth = useCallback(
    (width: number, commit: boolean) => {
      const clamped = clampWidth(width);
      lastWidth.current = clamped;
      latest.current.onContentWidthChange?.(clamped);
      if (commit) latest.current.onContentWidthCommit?.(clamped);
    },
    [clampWidth],
  );

  const beginResize = useCallback(
    (side: ResizeSide, event: ReactPointerEvent<HTMLElement>) => {
      if (!latest.current.enabled) return;
      event.preventDefault();
      event.currentTarget.setPointerCapture?.(event.pointerId);
      endDrag.current?.();
      const startX = event.clientX;
      const startWidth = currentWidth();
      const page = document.documentElement.style;
      const body = document.body.style;
      const saved = { cursor: page.cursor, userSelect: body.userSelect };
      page.cursor = 'ew-resize';
      body.userSelect = 'none';
      setIsResizing(true);

      const onMove = (move: PointerEvent) => setWidth(draggedWidth(startWidth, startX, move.clientX, side), false);
      const finish = () => {
        window.removeEventListener('pointermove', onMove);
        window.removeEventListener('pointerup', onEnd);
        window.removeEventListener('pointercancel', onEnd);
        page.cursor = saved.cursor;
        body.userSelect = saved.userSelect;
        endDrag.current = null;
        setIsResizing(false);
      };
      const onEnd = () => {
        finish();
        setWidth(lastWidth.current ?? startWidth, true);
      };
      window.addEventListener('pointermove', onMove);
      window.addEventListener('pointerup', onEnd);
      window.addEventListener('pointercancel', onEnd);
      endDrag.current = finish;
    },
    [currentWidth, setWidth],
  );

  useEffect(() => () => endDrag.current?.(), []);

  const handleResizeKeyDown = useCallback(
    (side: ResizeSide, event: ReactKeyboardEvent<HTMLElement>) => {
      if (!latest.current.enabled) return;
      const next = keyedWidth(currentWidth(), event.key, side);
      if (next === null) return;
      event.preventDefault();
      setWidth(next, true);
    },
    [currentWidth, setWidth],
  );

  return { beginResize, clampWidth, handleResizeKeyDown, isResizing };
}
