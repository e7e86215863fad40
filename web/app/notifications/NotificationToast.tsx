import { useEffect } from 'react';
import { toastNotification } from '../../api/notifications';
import { desktopBridge } from '../../lib/desktop/bridge';
import { useNotifications } from './NotificationsProvider';

/**
 * The newest delivered notification (AI suggestions excepted) as a card in
 * the bottom-right corner (above the floating dock when one is shown), with
 * "Готово" (mark read) and "Закрыть" (dismiss); Escape dismisses it. Failed
 * calls leave it shown. In the desktop window, one that arrives while the
 * window has no focus is also shown by the desktop (naming its note, if any).
 */
export function NotificationToast() {
  const { notifications, markRead, dismiss } = useNotifications();
  const shown = toastNotification(notifications);
  const shownId = shown?.id ?? null;

  // In the desktop window, a toast that arrives while the window has no focus also goes to the desktop.
  useEffect(() => {
    if (shown === null || document.hasFocus()) return;
    const noteId = shown['noteId'];
    desktopBridge()?.notify?.({ title: shown.title, body: shown.body ?? '', target: typeof noteId === 'string' ? noteId : '' });
    // Once per notification: a re-render of the same one sends nothing again.
  }, [shownId]);

  useEffect(() => {
    if (shownId === null) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') dismiss(shownId).catch(() => undefined);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [shownId, dismiss]);

  if (shown === null) return null;
  return (
    <div
      role="status"
      aria-live="polite"
      data-notification-id={shown.id}
      className="kov-toast z-50 flex w-[min(360px,calc(100vw-32px))] items-start gap-3 rounded-2xl border border-border-dim bg-paper/80 p-4 font-sans text-ink shadow-lg backdrop-blur-xl"
    >
      <span aria-hidden="true" className="kov-toast-dot mt-1.5 size-2 shrink-0 rounded-full bg-accent" />
      <div className="min-w-0 flex-1">
        <p className="kov-toast-title truncate text-sm font-semibold text-ink-strong">{shown.title}</p>
        {shown.body ? <p className="kov-toast-body mt-1 line-clamp-3 text-sm">{shown.body}</p> : null}
        <div className="mt-3 flex gap-2">
          <button
            type="button"
            className="kov-toast-action rounded-lg bg-accent-soft px-3 py-1 text-sm font-medium text-ink-strong"
            onClick={() => markRead(shown.id).catch(() => undefined)}
          >
            Готово
          </button>
          <button
            type="button"
            className="kov-toast-action rounded-lg px-3 py-1 text-sm text-ink-soft"
            onClick={() => dismiss(shown.id).catch(() => undefined)}
          >
            Закрыть
          </button>
        </div>
      </div>
    </div>
  );
}
