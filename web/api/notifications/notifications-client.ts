import { authorizedFetch } from '../auth/page-session';
import { errorFactory, NotificationsClientError } from '../transport/errors';
import { fetchJson, isRecord, readResponseBody, type Fetcher } from '../transport/fetch-json';
import { notificationsUrl, pathSegment } from '../transport/service-urls';
import { EventStreamParser } from './event-stream';
import type { Notification } from './types';

/** How many unread notifications the first load asks for. */
export const FIRST_LOAD_LIMIT = 50;

/** The stream event type that carries a notification. */
export const NOTIFICATION_EVENT = 'notification';

const createError = errorFactory(NotificationsClientError);

function asNotification(body: unknown): Notification {
  const notification = isRecord(body) ? body.notification : undefined;
  if (!isRecord(notification) || typeof notification.id !== 'string') {
    throw new NotificationsClientError('Notifications answer is malformed: missing notification', { statusCode: 500 });
  }
  return notification as Notification;
}

async function streamFailure(response: Response): Promise<NotificationsClientError> {
  const body = await readResponseBody(response).catch(() => null);
  const message = isRecord(body) && typeof body.message === 'string' ? body.message : `Notifications stream failed: ${response.status}`;
  return new NotificationsClientError(message, { statusCode: response.status });
}

/** Client of the notifications service; failures are `NotificationsClientError`. */
export class NotificationsClient {
  private readonly fetcher: Fetcher;

  constructor(fetcher: Fetcher = authorizedFetch) {
    this.fetcher = fetcher;
  }

  /** Notifications, newest first, optionally filtered by status and limited. */
  async list(status?: string, limit?: number): Promise<Notification[]> {
    const query = new URLSearchParams();
    if (status) query.set('status', status);
    if (limit) query.set('limit', String(limit));
    const queryText = query.toString();
    const body = await fetchJson<unknown>(
      notificationsUrl(queryText === '' ? '/notifications' : `/notifications?${queryText}`),
      { credentials: 'include' },
      { fetcher: this.fetcher, createError },
    );
    if (!isRecord(body)) throw new NotificationsClientError('Notifications answer is malformed', { statusCode: 500 });
    return Array.isArray(body.notifications) ? (body.notifications as Notification[]) : [];
  }

  /** Posts a state change (`read` or `dismiss`) and returns the updated notification. */
  async postState(id: string, action: 'read' | 'dismiss'): Promise<Notification> {
    const body = await fetchJson<unknown>(
      notificationsUrl(`/notifications/${pathSegment(id)}/${action}`),
      { method: 'POST', credentials: 'include' },
      { fetcher: this.fetcher, createError },
    );
    return asNotification(body);
  }

  markRead(id: string): Promise<Notification> {
    return this.postState(id, 'read');
  }

  dismiss(id: string): Promise<Notification> {
    return this.postState(id, 'dismiss');
  }

  /**
   * Holds the live stream open, passing every notification to `onNotification`;
   * completes when the server ends the stream or the signal aborts. A non-2xx
   * answer, a missing body or invalid event JSON fails it.
   */
  async stream(signal: AbortSignal, onNotification: (notification: Notification) => void): Promise<void> {
    const response = await this.fetcher(notificationsUrl('/stream'), {
      headers: { Accept: 'text/event-stream' },
      credentials: 'include',
      signal,
    });
    if (!response.ok || response.body === null) throw await streamFailure(response);
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    const parser = new EventStreamParser();
    try {
      while (!signal.aborted) {
        const { done, value } = await reader.read();
        if (done) return;
        for (const event of parser.push(decoder.decode(value, { stream: true }))) {
          if (event.type === NOTIFICATION_EVENT && event.data !== '') onNotification(JSON.parse(event.data) as Notification);
        }
      }
    } finally {
      reader.cancel().catch(() => undefined);
    }
  }
}

/** The page's shared notifications client. */
export const notificationsClient: NotificationsClient = new NotificationsClient();
