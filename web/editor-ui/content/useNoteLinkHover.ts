import { useCallback, useEffect, useRef, useState } from 'react';
import type { Rect } from './placeFloatingCard';
import type { NotePreview, NotePreviewResolver } from './types';

/** The hover card on show: the note and the rectangle of the link it hangs from. */
export interface NoteHoverCard extends NotePreview {
  readonly anchor: Rect;
}

export const HOVER_SHOW_DELAY_MS = 260;
export const HOVER_HIDE_DELAY_MS = 160;
const UNTITLED = 'Untitled note';

function closestWithin(target: EventTarget | null, selector: string): Element | null {
  return target instanceof Element ? target.closest(selector) : null;
}

/**
 * The note-link hover card of an editable element: a link hovered for 260 ms
 * shows its card (then the preview, when `notePreview` answers before the card
 * changes again); leaving for anything but a link or the card hides it 160 ms
 * later. `hide` hides at once. Timers end with the element or the caller.
 */
export function useNoteLinkHover(
  element: HTMLElement | null,
  notePreview?: NotePreviewResolver,
  untitled: string = UNTITLED,
): { card: NoteHoverCard | null; hide: () => void } {
  const [card, setCard] = useState<NoteHoverCard | null>(null);
  const previewRef = useRef(notePreview);
  previewRef.current = notePreview;
  const requests = useRef(0);
  const showTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const hide = useCallback(() => {
    clearTimeout(hideTimer.current);
    clearTimeout(showTimer.current);
    requests.current++;
    setCard(null);
  }, []);

  useEffect(() => {
    if (!element) return;
    const show = (link: Element) => {
      const id = (link.getAttribute('data-note-id') ?? '').trim();
      if (!id) return;
      const title = (link.getAttribute('data-note-title') ?? '').trim() || untitled;
      const request = ++requests.current;
      setCard({ id, title, preview: null, anchor: link.getBoundingClientRect() });
      const resolve = previewRef.current;
      if (!resolve) return;
      let answer: ReturnType<NotePreviewResolver>;
      try {
        answer = resolve(id);
      } catch {
        return;
      }
      Promise.resolve(answer).then(
        (result) => {
          if (!result || request !== requests.current) return;
          setCard((shown) =>
            shown && {
              ...shown,
              id: result.id || id,
              title: result.title?.trim() || title,
              preview: result.preview ?? null,
            },
          );
        },
        () => {},
      );
    };
    const onMouseOver = (event: MouseEvent) => {
      const link = closestWithin(event.target, '.kov-note-link');
      if (!link || !element.contains(link)) return;
      clearTimeout(showTimer.current);
      clearTimeout(hideTimer.current);
      showTimer.current = setTimeout(() => show(link), HOVER_SHOW_DELAY_MS);
    };
    const onMouseOut = (event: MouseEvent) => {
      if (closestWithin(event.relatedTarget, '.kov-note-link, .kov-note-preview')) return;
      clearTimeout(showTimer.current);
      clearTimeout(hideTimer.current);
      hideTimer.current = setTimeout(() => {
        requests.current++;
        setCard(null);
      }, HOVER_HIDE_DELAY_MS);
    };
    element.addEventListener('mouseover', onMouseOver);
    element.addEventListener('mouseout', onMouseOut);
    return () => {
      element.removeEventListener('mouseover', onMouseOver);
      element.removeEventListener('mouseout', onMouseOut);
      clearTimeout(showTimer.current);
      clearTimeout(hideTimer.current);
    };
  }, [element]);

  return { card, hide };
}
