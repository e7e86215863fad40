import { useEffect, useRef, useSyncExternalStore, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { cx } from '../../ui';
import type { NoteLinkTrigger } from '../../core';
import { useEditorTexts } from '../context';

export interface NoteLinkSuggestionsProps {
  /** The "[[" trigger of the mounted surface; nothing is shown without one. */
  readonly trigger: NoteLinkTrigger | null;
  readonly title?: string;
}

const noTrigger = () => () => {};

/**
 * The list of notes offered after "[[": shown while the trigger is open with
 * at least one row (a result, or "Создать заметку «…»" for the query), fixed
 * under the caret on the page body. The chosen row
 * follows the keyboard and stays in view; pressing a row links that note.
 */
export function NoteLinkSuggestions({ trigger, title: titleProp }: NoteLinkSuggestionsProps) {
  const title = titleProp ?? useEditorTexts().linkToNote;
  const state = useSyncExternalStore(
    trigger ? (listener) => trigger.subscribe(listener) : noTrigger,
    () => trigger?.state ?? null,
  );
  const listRef = useRef<HTMLDivElement | null>(null);
  const selectedIndex = state?.selectedIndex ?? 0;
  const rows = state && state.open ? state.results.length + (state.canCreate ? 1 : 0) : 0;
  const shown = rows > 0;

  useEffect(() => {
    if (!shown) return;
    const row = listRef.current?.querySelector<HTMLElement>(`[data-index="${selectedIndex}"]`);
    row?.scrollIntoView?.({ block: 'nearest' });
  }, [shown, selectedIndex]);

  if (!shown || !state || !trigger || typeof document === 'undefined') return null;
  const choose = (event: MouseEvent, index: number) => {
    event.preventDefault();
    trigger.setSelectedIndex(index);
    void trigger.confirm();
  };
  const createIndex = state.results.length;
  const createLabel = `Создать заметку «${state.query.trim()}»`;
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
      {state.canCreate ? (
        <div
          role="option"
          aria-selected={createIndex === selectedIndex}
          aria-label={createLabel}
          data-index={createIndex}
          className={cx('kov-note-suggestion kov-note-suggestion-create', createIndex === selectedIndex && 'kov-note-suggestion-selected')}
          onMouseDown={(event) => choose(event, createIndex)}
        >
          <span aria-hidden="true">+</span>
          <span className="kov-note-suggestion-title">{createLabel}</span>
        </div>
      ) : null}
    </div>,
    document.body,
  );
}
