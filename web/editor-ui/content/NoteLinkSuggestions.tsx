import { useEffect, useRef, useSyncExternalStore, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { cx } from '../../ui';
import type { NoteLinkTrigger } from '../../core';

export interface NoteLinkSuggestionsProps {
  /** The "[[" trigger of the mounted surface; nothing is shown without one. */
  readonly trigger: NoteLinkTrigger | null;
  readonly title?: string;
}

const noTrigger = () => () => {};

/**
 * The list of notes offered after "[[": shown while the trigger is open with
 * at least one result, fixed under the caret on the page body. The chosen row
 * follows the keyboard and stays in view; pressing a row links that note.
 */
export function NoteLinkSuggestions({ trigger, title = 'Link to note' }: NoteLinkSuggestionsProps) {
  const state = useSyncExternalStore(
    trigger ? (listener) => trigger.subscribe(listener) : noTrigger,
    () => trigger?.state ?? null,
  );
  const listRef = useRef<HTMLDivElement | null>(null);
  const selectedIndex = state?.selectedIndex ?? 0;
  const shown = !!state && state.open && state.results.length > 0;

  useEffect(() => {
    if (!shown) return;
    const row = listRef.current?.querySelector<HTMLElement>(`[data-index="${selectedIndex}"]`);
    row?.scrollIntoView?.({ block: 'nearest' });
  }, [shown, selectedIndex]);

  if (!shown || !trigger || typeof document === 'undefined') return null;
  const choose = (event: MouseEvent, index: number) => {
    event.preventDefault();
    trigger.setSelectedIndex(index);
    trigger.confirm();
  };
  const position = state.position ?? { x: 0, y: 0 };
  return createPortal(
    <div
      ref={listRef}
      role="listbox"
      aria-label={title}
      className="kov-floating-panel kov-note-suggestions"
      style={{ left: position.x, top: position.y }}
    >
      <div className="kov-note-suggestions-head" aria-hidden="true">
        {title}
      </div>
      {state.results.map((result, index) => (
        <div
          key={`${index}:${result.id}`}
          role="option"
          aria-selected={index === selectedIndex}
          aria-label={result.title}
          data-index={index}
          className={cx('kov-note-suggestion', index === selectedIndex && 'kov-note-suggestion-selected')}
          onMouseDown={(event) => choose(event, index)}
        >
          <span aria-hidden="true">📄</span>
          <span className="kov-note-suggestion-title">{result.title}</span>
        </div>
      ))}
    </div>,
    document.body,
  );
}
