import { useEffect } from 'react';
import { EdgeSwipeTracker } from './edgeSwipe';
import { typesCharacter } from './typedText';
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

/** The editor of the open note, while it is shown. */
const EDITOR_SELECTOR = '.kov-editor-work-area .kov-editable';

/**
 * Keys typed through a note switch are not lost: after a key typed into the
 * open note's editor, characters go to that note until the person points
 * somewhere (a press, or the focus moving outside the editor): while the
 * next note opens (its editor is gone) and after it opened (its editor may
 * have taken the focus with the caret at its start).
 */
export function useKeysThroughSwitch(activeNoteId: () => string | null, typeInto: (noteId: string, text: string) => void): void {
  useEffect(() => {
    let typedInto: string | null = null;
    const onKeyDown = (event: KeyboardEvent) => {
      const target = event.target as Element | null;
      const inEditor = target instanceof Element && target.closest(EDITOR_SELECTOR) !== null;
      const onPage = target === document.body || target === document.documentElement || target === null;
      const current = activeNoteId();
      if (typedInto !== null && typedInto !== current && typesCharacter(event) && (inEditor || onPage)) {
        event.preventDefault();
        event.stopPropagation();
        typeInto(typedInto, event.key);
        return;
      }
      if (typedInto !== null && typedInto === current && onPage && typesCharacter(event) && document.querySelector(EDITOR_SELECTOR) === null) {
        event.preventDefault();
        typeInto(typedInto, event.key);
        return;
      }
      if (inEditor) typedInto = current;
    };
    // Text that arrives without a key press of its own (an input method, a character off the layout).
    const onBeforeInput = (event: InputEvent) => {
      const target = event.target as Element | null;
      if (typedInto === null || typedInto === activeNoteId() || event.inputType !== 'insertText' || !event.data) return;
      if (!(target instanceof Element && target.closest(EDITOR_SELECTOR) !== null)) return;
      event.preventDefault();
      event.stopPropagation();
      typeInto(typedInto, event.data);
    };
    const onPointerDown = () => {
      typedInto = null;
    };
    const onFocusIn = (event: FocusEvent) => {
      const target = event.target as Element | null;
      if (target instanceof Element && target.closest(EDITOR_SELECTOR) === null) typedInto = null;
    };
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('beforeinput', onBeforeInput, true);
    window.addEventListener('pointerdown', onPointerDown, true);
    window.addEventListener('focusin', onFocusIn);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('beforeinput', onBeforeInput, true);
      window.removeEventListener('pointerdown', onPointerDown, true);
      window.removeEventListener('focusin', onFocusIn);
    };
  }, [activeNoteId, typeInto]);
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
 * after keeping its words in browser storage. Saves that wait for the
 * server are tried again at once when the browser is back online, the
 * window gets the focus or the page is shown again.
 */
export function usePageLeaveFlush(workspace: Pick<NotesWorkspace, 'flushAndWait' | 'flushAsPageLeaves' | 'retrySaves'>): void {
  const { flushAndWait, flushAsPageLeaves, retrySaves } = workspace;
  useEffect(() => {
    const beforeClose = () => flushAndWait();
    window.__kovBeforeClose = beforeClose;
    const onPageHide = () => flushAsPageLeaves();
    const onVisible = () => {
      if (document.visibilityState === 'visible') retrySaves();
    };
    window.addEventListener('pagehide', onPageHide);
    window.addEventListener('online', retrySaves);
    window.addEventListener('focus', retrySaves);
    document.addEventListener('visibilitychange', onVisible);
    // The hook stays after the view goes: its saves run outside the view and the window may close meanwhile.
    return () => {
      window.removeEventListener('pagehide', onPageHide);
      window.removeEventListener('online', retrySaves);
      window.removeEventListener('focus', retrySaves);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [flushAndWait, flushAsPageLeaves, retrySaves]);
}
