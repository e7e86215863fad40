import { useEffect, useRef } from 'react';
import { SHORTCUTS, shortcutLabel } from './shortcuts';

/** "Сочетания клавиш": every app-wide shortcut with its keys as the platform writes them. */
export function ShortcutList({ mac, onClose }: { readonly mac: boolean; readonly onClose: () => void }) {
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => close.current?.focus(), []);
  return (
    <div className="fixed inset-0 z-50 flex items-start justify-center bg-black/20 px-4 pt-[12vh]" onMouseDown={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Сочетания клавиш"
        onMouseDown={(event) => event.stopPropagation()}
        onKeyDown={(event) => {
          if (event.key !== 'Escape') return;
          event.preventDefault();
          onClose();
        }}
        className="w-full max-w-md rounded-2xl border border-border-dim bg-paper p-4 shadow-xl"
      >
        <div className="mb-3 flex items-center justify-between">
          <h2 className="font-display text-base font-semibold text-ink-strong">Сочетания клавиш</h2>
          <button ref={close} type="button" aria-label="Закрыть" title="Закрыть" onClick={onClose} className="kov-round-button">
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-2 text-sm">
          {SHORTCUTS.map((shortcut) => (
            <div key={shortcut.id} className="contents">
              <dt className="text-ink">{shortcut.title}</dt>
              <dd>
                <kbd className="rounded-md border border-border-dim px-1.5 py-0.5 font-mono text-xs text-ink-strong">{shortcutLabel(shortcut.id, mac)}</kbd>
              </dd>
            </div>
          ))}
        </dl>
      </div>
    </div>
  );
}
