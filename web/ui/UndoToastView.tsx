import { useSyncExternalStore } from 'react';
import { undoToasts as pageToasts, type UndoToasts } from './undoToasts';

/**
 * The shown undo toast at the bottom of the page: its message (or the
 * failure of its action), the action button and "Закрыть".
 */
export function UndoToastView({ toasts = pageToasts }: { readonly toasts?: UndoToasts }) {
  const state = useSyncExternalStore(toasts.subscribe, toasts.current, toasts.current);
  if (state.phase === 'hidden') return null;
  const { toast } = state;
  return (
    <div
      role="status"
      aria-live="polite"
      className="kov-undo-toast fixed bottom-6 left-1/2 z-[600] flex w-[min(440px,calc(100vw-32px))] -translate-x-1/2 items-center gap-3 rounded-2xl border border-border-dim bg-paper/90 px-4 py-3 font-sans text-sm text-ink shadow-lg backdrop-blur-xl"
    >
      <span className="min-w-0 flex-1">{state.phase === 'failed' ? state.error : toast.message}</span>
      <button
        type="button"
        className="rounded-lg bg-accent-soft px-3 py-1 font-medium text-ink-strong disabled:opacity-60"
        disabled={state.phase === 'running'}
        onClick={() => void toasts.act(toast.id)}
      >
        {state.phase === 'failed' ? 'Повторить' : toast.actionLabel}
      </button>
      <button type="button" aria-label="Закрыть" className="rounded-lg px-2 py-1 text-ink-soft" onClick={() => toasts.close(toast.id)}>
        ✕
      </button>
    </div>
  );
}
