import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import {
  FIRST_LOAD_LIMIT,
  latestDelivered,
  mergeNotifications,
  notificationsClient,
  runStreamLoop,
  upsertNotification,
  type Notification,
  type NotificationsClient,
} from '../../api/notifications';

/** What views read of the notifications and what they can do with one. */
export interface NotificationsContextValue {
  notifications: Notification[];
  latest: Notification | null;
  markRead: (id: string) => Promise<void>;
  dismiss: (id: string) => Promise<void>;
}

const NotificationsContext = createContext<NotificationsContextValue | null>(null);

/**
 * Owns the notifications list while mounted: loads the unread ones, keeps the
 * live stream open (reconnecting with back-off) and upserts what arrives.
 * Unmounting aborts the stream and drops the list.
 */
export function NotificationsProvider({ children, client = notificationsClient }: { children?: ReactNode; client?: NotificationsClient }) {
  const [notifications, setNotifications] = useState<Notification[]>([]);

  useEffect(() => {
    const controller = new AbortController();
    const upsert = (notification: Notification) => {
      if (!controller.signal.aborted) setNotifications((list) => upsertNotification(list, notification));
    };
    client
      .list('unread', FIRST_LOAD_LIMIT)
      .then((loaded) => {
        if (!controller.signal.aborted) setNotifications((list) => mergeNotifications(list, loaded));
      })
      .catch(() => undefined);
    void runStreamLoop((signal) => client.stream(signal, upsert), controller.signal);
    return () => controller.abort();
  }, [client]);

  const markRead = useCallback(async (id: string) => {
    const updated = await client.markRead(id);
    setNotifications((list) => upsertNotification(list, updated));
  }, [client]);

  const dismiss = useCallback(async (id: string) => {
    const updated = await client.dismiss(id);
    setNotifications((list) => upsertNotification(list, updated));
  }, [client]);

  const value = useMemo(
    () => ({ notifications, latest: latestDelivered(notifications), markRead, dismiss }),
    [notifications, markRead, dismiss],
  );
  return <NotificationsContext.Provider value={value}>{children}</NotificationsContext.Provider>;
}

/** The notifications of the nearest provider. */
export function useNotifications(): NotificationsContextValue {
  const value = useContext(NotificationsContext);
  if (value === null) throw new Error('useNotifications must be used within NotificationsProvider');
  return value;
}
