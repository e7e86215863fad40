import type { Notification } from './types';

function createdTime(notification: Notification): number {
  const time = Date.parse(notification.createdAt);
  return Number.isNaN(time) ? 0 : time;
}

function newestFirst(list: Notification[]): Notification[] {
  return list.sort((a, b) => createdTime(b) - createdTime(a));
}

/** The list with `notification` replacing any entry of the same id, newest first. */
export function upsertNotification(list: readonly Notification[], notification: Notification): Notification[] {
  return newestFirst([notification, ...list.filter((entry) => entry.id !== notification.id)]);
}

/**
 * The list with a loaded batch merged in by id: entries already held (streamed
 * or updated meanwhile, so newer) are kept, the others added; newest first.
 */
export function mergeNotifications(list: readonly Notification[], loaded: readonly Notification[]): Notification[] {
  const held = new Set(list.map((entry) => entry.id));
  return newestFirst([...list, ...loaded.filter((entry) => !held.has(entry.id))]);
}

/** The first delivered notification, or null. */
export function latestDelivered(list: readonly Notification[]): Notification | null {
  return list.find((entry) => entry.status === 'delivered') ?? null;
}

/** The notification the toast shows: the first delivered one that is not an AI suggestion. */
export function toastNotification(list: readonly Notification[]): Notification | null {
  return list.find((entry) => entry.status === 'delivered' && entry.kind !== 'ai_suggestion') ?? null;
}
