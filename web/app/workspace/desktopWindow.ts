import { useEffect } from 'react';
import { displayTitle, UNTITLED_NOTE_TITLE, type ActiveNote } from '../../api';
import { DESKTOP_OPEN_EVENT, desktopBridge } from '../../lib/desktop/bridge';
import { addressWithNoteId } from './noteRouting';

/** The title the desktop window shows for the open note: its display title, "Без названия" without one; empty for none. */
export function desktopTitleOf(note: Pick<ActiveNote, 'title' | 'document'> | null): string {
  if (note === null) return '';
  return displayTitle(note.title, note.document) || UNTITLED_NOTE_TITLE;
}

/** In the desktop shell, the window's title follows the open note (and drops it when the workspace goes). */
export function useDesktopWindowTitle(note: Pick<ActiveNote, 'title' | 'document'> | null): void {
  const title = desktopTitleOf(note);
  useEffect(() => {
    desktopBridge()?.setTitle?.(title);
  }, [title]);
  useEffect(() => () => desktopBridge()?.setTitle?.(''), []);
}

/**
 * A click on one of the window's desktop notifications that names a note
 * opens that note, as a link to it would.
 */
export function useDesktopOpenEvent(): void {
  useEffect(() => {
    const onOpen = (event: Event) => {
      const target = (event as CustomEvent<unknown>).detail;
      if (typeof target !== 'string' || target.trim() === '') return;
      window.history.pushState(window.history.state, '', addressWithNoteId(window.location.href, target.trim()));
      window.dispatchEvent(new PopStateEvent('popstate'));
    };
    window.addEventListener(DESKTOP_OPEN_EVENT, onOpen);
    return () => window.removeEventListener(DESKTOP_OPEN_EVENT, onOpen);
  }, []);
}
