import { afterEach, describe, expect, test, vi } from 'vitest';
import { NotificationsClientError } from '../transport/errors';
import { EventStreamParser } from './event-stream';
import { mergeNotifications, toastNotification, upsertNotification } from './notification-list';
import { NotificationsClient } from './notifications-client';
import { MIN_HEALTHY_STREAM_MS, reconnectDelay, runStreamLoop } from './stream-loop';
import { notificationFixture } from '../test-support/fakes';

const note = notificationFixture;

function streamResponse(chunks: (string | Uint8Array)[]): Response {
  const encoder = new TextEncoder();
  return new Response(
    new ReadableStream<Uint8Array>({
      start(controller) {
        for (const chunk of chunks) controller.enqueue(typeof chunk === 'string' ? encoder.encode(chunk) : chunk);
        controller.close();
      },
    }),
    { status: 200, headers: { 'Content-Type': 'text/event-stream' } },
  );
}

afterEach(() => {
  vi.useRealTimers();
});

describe('event stream parsing', () => {
  test('events complete only at two line feeds, across chunk boundaries', () => {
    const parser = new EventStreamParser();
    expect(parser.push('event: notif')).toEqual([]);
    expect(parser.push('ication\ndata: {"a":')).toEqual([]);
    expect(parser.push('1}\n\n: keep-alive\n\nevent: other\ndata: x\n\ndata:  first\ndata:second\n\n')).toEqual([
      { type: 'notification', data: '{"a":1}' },
      { type: 'message', data: '' },
      { type: 'other', data: 'x' },
      { type: 'message', data: 'first\nsecond' },
    ]);
  });

  test('CR LF CR LF does not end an event until two line feeds arrive', () => {
    const parser = new EventStreamParser();
    expect(parser.push('event: notification\r\ndata: 1\r\n\r\n')).toEqual([]);
    expect(parser.push('\n\n')).toEqual([{ type: 'notification', data: '1' }]);
  });

  test('the client delivers only notification events with data, decoding characters split across chunks', async () => {
    const bytes = new TextEncoder().encode('event: notification\ndata: {"id":"n1","title":"Привет"}\n\n');
    const split = bytes.indexOf(0xd0) + 1;
    const fetcher = vi.fn(async () =>
      streamResponse([bytes.slice(0, split), bytes.slice(split), ':comment\n\nevent: notification\n\nevent: ping\ndata: {}\n\n']),
    );
    const received: unknown[] = [];
    await new NotificationsClient(fetcher).stream(new AbortController().signal, (n) => received.push(n));
    expect(received).toEqual([{ id: 'n1', title: 'Привет' }]);
    expect(new Headers((fetcher.mock.calls[0] as unknown as [string, RequestInit])[1].headers).get('Accept')).toBe('text/event-stream');
  });

  test.each([
    ['a server message', new Response(JSON.stringify({ message: 'Нет доступа' }), { status: 403 }), 403, 'Нет доступа'],
    ['no message', new Response('', { status: 502 }), 502, 'Notifications stream failed: 502'],
    ['no body', new Response(null, { status: 200 }), 200, 'Notifications stream failed: 200'],
  ])('a stream answered with %s fails with NotificationsClientError', async (_name, response, status, message) => {
    const error = await new NotificationsClient(async () => response).stream(new AbortController().signal, () => undefined).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NotificationsClientError);
    expect(error).toMatchObject({ statusCode: status, message });
  });

  test('invalid event JSON fails the stream', async () => {
    const client = new NotificationsClient(async () => streamResponse(['event: notification\ndata: {oops\n\n']));
    await expect(client.stream(new AbortController().signal, () => undefined)).rejects.toThrow(SyntaxError);
  });

  test('list, read and dismiss requests', async () => {
    const urls: string[] = [];
    const client = new NotificationsClient(async (url, init) => {
      urls.push(`${init?.method ?? 'GET'} ${url.replace(/^https?:\/\/[^/]+/, '')}`);
      return new Response(JSON.stringify(url.includes('/read') || url.includes('/dismiss') ? { notification: note('a b', 'x') } : {}), { status: 200 });
    });
    expect(await client.list()).toEqual([]);
    await client.list('unread', 50);
    await client.list('', 0);
    await client.markRead('a b');
    await client.dismiss('a/b');
    expect(urls).toEqual([
      'GET /notifications/notifications',
      'GET /notifications/notifications?status=unread&limit=50',
      'GET /notifications/notifications',
      'POST /notifications/notifications/a%20b/read',
      'POST /notifications/notifications/a%2Fb/dismiss',
    ]);
  });
});

describe('stream loop', () => {
  test('the back-off doubles from 2000 ms to a cap of 20000 ms', () => {
    expect([1, 2, 3, 4, 5, 6, 7].map(reconnectDelay)).toEqual([2000, 4000, 8000, 16000, 20000, 20000, 20000]);
  });

  test('consecutive failures wait 2000, 4000, 8000 ms; a long clean stream resets the count; a quick clean end counts as a failure', async () => {
    vi.useFakeTimers({ now: 0 });
    const opened: number[] = [];
    const outcomes = ['fail', 'fail', 'fail', 'long', 'fail', 'quick', 'quick'];
    const controller = new AbortController();
    const loop = runStreamLoop(async (signal) => {
      opened.push(Date.now());
      const outcome = outcomes.shift();
      if (outcome === undefined) return new Promise<void>((resolve) => signal.addEventListener('abort', () => resolve()));
      if (outcome === 'fail') throw new Error('network');
      if (outcome === 'long') await new Promise((resolve) => setTimeout(resolve, MIN_HEALTHY_STREAM_MS));
    }, controller.signal);
    await vi.advanceTimersByTimeAsync(60_000);
    const gaps = opened.slice(1).map((time, i) => time - opened[i]!);
    // three failures, a healthy stream, then a failure and two streams that closed at once
    expect(gaps).toEqual([2000, 4000, 8000, MIN_HEALTHY_STREAM_MS, 2000, 4000, 8000]);
    controller.abort();
    await loop;
  });

  test('aborting ends a waiting loop at once', async () => {
    vi.useFakeTimers({ now: 0 });
    const controller = new AbortController();
    const open = vi.fn(async () => {
      throw new Error('down');
    });
    const loop = runStreamLoop(open, controller.signal);
    await vi.advanceTimersByTimeAsync(10);
    controller.abort();
    await loop;
    expect(open).toHaveBeenCalledTimes(1);
  });
});

describe('notification list', () => {
  test('an upsert replaces by id and keeps newest first', () => {
    const list = [note('b', '2024-01-02T00:00:00Z'), note('a', '2024-01-01T00:00:00Z')];
    const updated = upsertNotification(list, note('a', '2024-01-01T00:00:00Z', { status: 'read' }));
    expect(updated.map((n) => [n.id, n.status])).toEqual([['b', 'delivered'], ['a', 'read']]);
    expect(upsertNotification(list, note('c', '2024-01-03T00:00:00Z')).map((n) => n.id)).toEqual(['c', 'b', 'a']);
  });

  test('the first load merges by id, keeping what the stream brought meanwhile', () => {
    const streamed = [note('s', '2024-01-05T00:00:00Z'), note('a', '2024-01-01T00:00:00Z', { status: 'read' })];
    const loaded = [note('a', '2024-01-01T00:00:00Z'), note('b', '2024-01-03T00:00:00Z')];
    expect(mergeNotifications(streamed, loaded).map((n) => [n.id, n.status])).toEqual([['s', 'delivered'], ['b', 'delivered'], ['a', 'read']]);
  });

  test('the toast skips AI suggestions and entries that are not delivered', () => {
    const list = [note('ai', '3', { kind: 'ai_suggestion' }), note('r', '2', { status: 'read' }), note('x', '1')];
    expect(toastNotification(list)?.id).toBe('x');
    expect(toastNotification([list[0]!])).toBeNull();
  });
});

