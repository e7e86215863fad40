import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { notesTitledQuery } from '../../api';
import { cx } from '../shared';
import { foldText, paletteItems, type PaletteItem } from './paletteItems';
import type { RecentNote } from './recentNotes';
import { shortcutLabel, type ShortcutId } from './shortcuts';

export interface CommandPaletteProps {
  readonly recent: readonly RecentNote[];
  readonly authenticated: boolean;
  readonly mac: boolean;
  readonly onChoose: (item: PaletteItem) => void;
  readonly onClose: () => void;
}

const COMMAND_SHORTCUTS: Partial<Record<string, ShortcutId>> = {
  newNote: 'newNote',
  searchList: 'searchList',
  toggleList: 'toggleList',
  shortcuts: 'shortcuts',
};

/**
 * "Перейти к заметке": one box that finds notes by the beginning of their
 * title as it is typed (recently opened ones when it is empty) and runs
 * commands by name, all by keyboard: arrows move, Enter chooses, Escape
 * closes; the caret stays in the box while it is open.
 */
export function CommandPalette({ recent, authenticated, mac, onChoose, onClose }: CommandPaletteProps) {
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const listId = useId();
  const prefix = foldText(query);
  const titled = useQuery({ ...notesTitledQuery(prefix), enabled: authenticated && prefix !== '', placeholderData: keepPreviousData });
  const found = prefix === '' ? [] : (titled.data ?? []);
  const items = useMemo(() => paletteItems(query, found, recent), [query, found, recent]);
  const current = Math.min(chosen, Math.max(items.length - 1, 0));

  useEffect(() => input.current?.focus(), []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (items.length === 0) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setChosen((current + step + items.length) % items.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const item = items[current];
      if (item) onChoose(item);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };

  const optionId = (index: number) => `${listId}-${index}`;
  return (
    <div className="kov-palette-backdrop fixed inset-0 z-50 flex items-start justify-center bg-black/20 px-4 pt-[12vh]" onMouseDown={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Перейти к заметке"
        className="kov-palette w-full max-w-lg overflow-hidden rounded-2xl border border-border-dim bg-paper shadow-xl"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <input
          ref={input}
          role="combobox"
          aria-expanded="true"
          aria-controls={listId}
          aria-activedescendant={items.length > 0 ? optionId(current) : undefined}
          aria-label="Заметка или команда"
          placeholder="Заметка или команда"
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setChosen(0);
          }}
          onKeyDown={onKeyDown}
          onBlur={(event) => {
            // A modal box keeps the caret: a note opening under it must not take the keys typed here.
            if (event.relatedTarget instanceof Node && event.currentTarget.parentElement?.contains(event.relatedTarget)) return;
            const field = event.currentTarget;
            requestAnimationFrame(() => field.isConnected && field.focus());
          }}
          className="h-12 w-full border-b border-border-dim bg-transparent px-4 text-base text-ink outline-none"
        />
        <ul id={listId} role="listbox" aria-label="Заметки и команды" className="max-h-[50vh] overflow-y-auto p-1">
          {items.map((item, index) => {
            const shortcut = item.kind === 'command' ? COMMAND_SHORTCUTS[item.id] : undefined;
            return (
              <li
                key={`${item.kind}:${item.id}`}
                id={optionId(index)}
                role="option"
                aria-selected={index === current}
                onMouseEnter={() => setChosen(index)}
                onClick={() => onChoose(item)}
                className={cx('flex cursor-pointer items-center gap-3 rounded-xl px-3 py-2 text-sm text-ink', index === current && 'bg-accent-soft')}
              >
                <span className="min-w-0 flex-1 truncate">{item.title}</span>
                <span className="text-[11px] text-ink-soft">{item.kind === 'note' ? 'Заметка' : shortcut ? shortcutLabel(shortcut, mac) : 'Команда'}</span>
              </li>
            );
          })}
          {items.length === 0 ? <li className="px-3 py-2 text-sm text-ink-soft">Ничего не найдено.</li> : null}
        </ul>
      </div>
    </div>
  );
}
