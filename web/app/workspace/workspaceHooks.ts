import { useEffect } from 'react';
import { EdgeSwipeTracker } from './edgeSwipe';
import type { NotesWorkspace } from './useNotesWorkspace';

function points(list: TouchList): { x: number; y: number }[] {
  return Array.from(list, (touch) => ({ x: touch.clientX, y: touch.clientY }));
}

/** While enabled, a rightward swipe from the left screen edge calls `onOpen`. */
export function useEdgeSwipe(enabled: boolean, onOpen: () => void): void {
  useEffect(() => {
    if (!enabled) return;
    const tracker = new EdgeSwipeTracker();
    const options = { capture: true, passive: true } as const;
    const onStart = (event: TouchEvent) => tracker.start(points(event.touches));
    const onMove = (event: TouchEvent) => tracker.move(points(event.touches));
    const onEnd = (event: TouchEvent) => {
      const touch = event.changedTouches[0];
      if (tracker.end(touch ? { x: touch.clientX, y: touch.clientY } : null)) onOpen();
    };
    const onCancel = () => tracker.cancel();
    window.addEventListener('touchstart', onStart, options);
    window.addEventListener('touchmove', onMove, options);
    window.addEventListener('touchend', onEnd, options);
    window.addEventListener('touchcancel', onCancel, options);
    return () => {
      window.removeEventListener('touchstart', onStart, options);
      window.removeEventListener('touchmove', onMove, options);
      window.removeEventListener('touchend', onEnd, options);
      window.removeEventListener('touchcancel', onCancel, options);
    };
  }, [enabled, onOpen]);
}

/** Whether a key press is the page-wide save: Ctrl+S or Cmd+S, never with Shift (the editor's strikethrough) or Alt. */
export function isSaveShortcut(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): boolean {
  return (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === 's';
}

/** While saving is possible, Ctrl/Cmd+S anywhere saves the open note instead of the page. */
export function useSaveShortcut(canSave: boolean, save: () => Promise<void>): void {
  useEffect(() => {
    if (!canSave) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isSaveShortcut(event)) return;
      event.preventDefault();
      void save();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [canSave, save]);
}

declare global {
  interface Window {
    /** Awaited by the desktop shell before its window closes (at most 5 s). */
    __kovBeforeClose?: () => Promise<void>;
  }
}

/**
 * Nothing is lost when the page goes: the desktop shell awaits
 * `window.__kovBeforeClose` (the running save, then the open note's), and a
 * browser page that is hidden for good sends the open note with `keepalive`
 * after keeping its words in browser storage.
 */
export function usePageLeaveFlush(workspace: Pick<NotesWorkspace, 'flushAndWait' | 'flushAsPageLeaves'>): void {
  const { flushAndWait, flushAsPageLeaves } = workspace;
  useEffect(() => {
    const beforeClose = () => flushAndWait();
    window.__kovBeforeClose = beforeClose;
    const onPageHide = () => flushAsPageLeaves();
    window.addEventListener('pagehide', onPageHide);
    // The hook stays after the view goes: its saves run outside the view and the window may close meanwhile.
    return () => window.removeEventListener('pagehide', onPageHide);
  }, [flushAndWait, flushAsPageLeaves]);
}
