import { useEffect } from 'react';
import { toastNotification } from '../../api/notifications';
import { desktopBridge } from '../../lib/desktop/bridge';
import { useNotifications } from './NotificationsProvider';

/**
 * The newest delivered notification (AI suggestions excepted) as a card in
 * the bottom-right corner (above the floating dock when one is shown), with
 * "Готово" (mark read; "Написать" for a writing reminder, which also opens
 * the note of today) and "Закрыть" (dismiss); Escape dismisses it. Failed
 * calls leave it shown. In the desktop window, one that arrives while the
 * window has no focus is also shown by the desktop (naming its note, if any).
 */
export interface NotificationToastProps {
  /** "Написать" of a writing reminder: opens the note of today. */
  readonly onWrite?: () => void;
}

export function NotificationToast({ onWrite }: NotificationToastProps = {}) {
  const { notifications, markRead, dismiss } = useNotifications();
  const shown = toastNotification(notifications);
  const shownId = shown?.id ?? null;
  const reminder = shown?.kind === 'reminder' && onWrite !== undefined;

  // A toast that arrives while the window has no focus also goes to the desktop (in its window) or,
  // for a reminder in a browser that allowed it, to the system's notifications.
  useEffect(() => {
    if (shown === null || document.hasFocus()) return;
    const noteId = shown['noteId'];
    const bridge = desktopBridge();
    if (bridge) bridge.notify?.({ title: shown.title, body: shown.body ?? '', target: typeof noteId === 'string' ? noteId : '' });
    else if (reminder && typeof Notification !== 'undefined' && Notification.permission === 'granted') {
      const system = new Notification(shown.title, { body: shown.body ?? '', tag: shown.id });
      system.onclick = () => {
        window.focus();
        markRead(shown.id).catch(() => undefined);
        onWrite?.();
      };
    }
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
            onClick={() => {
              markRead(shown.id).catch(() => undefined);
              if (reminder) onWrite?.();
            }}
          >
            {reminder ? 'Написать' : 'Готово'}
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
