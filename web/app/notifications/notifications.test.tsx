import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Notification, NotificationsClient } from '../../api/notifications';
import { notificationFixture } from '../../api/test-support/fakes';
import { NotificationsProvider, useNotifications } from './NotificationsProvider';
import { NotificationToast } from './NotificationToast';

const note = notificationFixture;

afterEach(() => {
  vi.useRealTimers();
});

describe('NotificationsProvider and the toast', () => {
  function fakeClient(overrides: Partial<NotificationsClient> = {}) {
    let push: (n: Notification) => void = () => undefined;
    let releaseList: (list: Notification[]) => void = () => undefined;
    const client = {
      list: vi.fn(() => new Promise<Notification[]>((resolve) => (releaseList = resolve))),
      stream: vi.fn((signal: AbortSignal, onNotification: (n: Notification) => void) => {
        push = onNotification;
        return new Promise<void>((resolve) => signal.addEventListener('abort', () => resolve()));
      }),
      markRead: vi.fn(async (id: string) => note(id, '2024-01-02T00:00:00Z', { status: 'read' })),
      dismiss: vi.fn(async (id: string) => note(id, '2024-01-02T00:00:00Z', { status: 'dismissed' })),
      ...overrides,
    } as unknown as NotificationsClient;
    return { client, push: (n: Notification) => act(() => push(n)), releaseList: (l: Notification[]) => act(async () => releaseList(l)) };
  }

  function Count() {
    return <span data-testid="count">{useNotifications().notifications.length}</span>;
  }

  test('a notification streamed before the first load answers is kept; the toast shows it and Escape dismisses it', async () => {
    const fake = fakeClient();
    const { unmount } = render(
      <NotificationsProvider client={fake.client}>
        <Count />
        <NotificationToast />
      </NotificationsProvider>,
    );
    expect(fake.client.list).toHaveBeenCalledWith('unread', 50);
    fake.push(note('live', '2024-01-02T00:00:00Z', { title: 'Диск подключён', body: 'Заметки на месте' }));
    await fake.releaseList([note('old', '2024-01-01T00:00:00Z', { kind: 'ai_suggestion' })]);
    expect(screen.getByTestId('count')).toHaveTextContent('2');
    expect(screen.getByRole('status')).toHaveTextContent('Диск подключён');
    expect(screen.getByText('Заметки на месте')).toBeInTheDocument();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(fake.client.dismiss).toHaveBeenCalledWith('live');
    const signal = (fake.client.stream as ReturnType<typeof vi.fn>).mock.calls[0]![0] as AbortSignal;
    unmount();
    expect(signal.aborted).toBe(true);
  });

  test('"Готово" marks read and the next delivered one shows; a failed call keeps the toast', async () => {
    const fake = fakeClient({ dismiss: vi.fn(async () => Promise.reject(new Error('offline'))) as never });
    render(
      <NotificationsProvider client={fake.client}>
        <NotificationToast />
      </NotificationsProvider>,
    );
    fake.push(note('first', '2024-01-01T00:00:00Z', { title: 'Первое' }));
    fake.push(note('second', '2024-01-02T00:00:00Z', { title: 'Второе' }));
    expect(screen.getByRole('status')).toHaveTextContent('Второе');
    await userEvent.click(screen.getByRole('button', { name: 'Готово' }));
    await waitFor(() => expect(screen.getByRole('status')).toHaveTextContent('Первое'));
    await userEvent.click(screen.getByRole('button', { name: 'Закрыть' }));
    expect(screen.getByRole('status')).toHaveTextContent('Первое');
  });

  test('a writing reminder\'s "Написать" marks it read and writes the day; other kinds keep "Готово"', async () => {
    const fake = fakeClient();
    const onWrite = vi.fn();
    render(
      <NotificationsProvider client={fake.client}>
        <NotificationToast onWrite={onWrite} />
      </NotificationsProvider>,
    );
    fake.push(note('other', '2024-01-01T00:00:00Z', { title: 'Серия' }));
    expect(screen.getByRole('button', { name: 'Готово' })).toBeInTheDocument();
    fake.push(note('remind', '2024-01-02T00:00:00Z', { kind: 'reminder', title: 'Пора записать день' }));
    await userEvent.click(screen.getByRole('button', { name: 'Написать' }));
    expect(fake.client.markRead).toHaveBeenCalledWith('remind');
    expect(onWrite).toHaveBeenCalledTimes(1);
  });

  test('in a browser that allowed it, a reminder arriving while the page has no focus is a system notification', async () => {
    const shown: { title: string; options: NotificationOptions }[] = [];
    class FakeNotification {
      static permission = 'granted';
      onclick: (() => void) | null = null;
      constructor(title: string, options: NotificationOptions) {
        shown.push({ title, options });
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    const focused = vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    try {
      const fake = fakeClient();
      render(
        <NotificationsProvider client={fake.client}>
          <NotificationToast onWrite={() => undefined} />
        </NotificationsProvider>,
      );
      fake.push(note('plain', '2024-01-01T00:00:00Z', { title: 'Серия' }));
      fake.push(note('remind', '2024-01-02T00:00:00Z', { kind: 'reminder', title: 'Пора записать день', body: 'Несколько строк' }));
      expect(shown).toEqual([{ title: 'Пора записать день', options: { body: 'Несколько строк', tag: 'remind' } }]);
    } finally {
      focused.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  test('in the desktop window, a toast arriving while the window has no focus goes to the desktop once', async () => {
    const notify = vi.fn();
    vi.stubGlobal('__KOV_DESKTOP__', Object.freeze({ version: '0.1.0', notify }));
    const focused = vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    try {
      const fake = fakeClient();
      render(
        <NotificationsProvider client={fake.client}>
          <NotificationToast />
        </NotificationsProvider>,
      );
      fake.push(note('seen', '2024-01-01T00:00:00Z', { title: 'При фокусе' }));
      expect(screen.getByRole('status')).toHaveTextContent('При фокусе');
      expect(notify).not.toHaveBeenCalled();
      focused.mockReturnValue(false);
      fake.push(note('away', '2024-01-02T00:00:00Z', { title: 'Напоминание', body: 'Запишите день', noteId: 'note-abc12345' }));
      fake.push(note('older', '2024-01-01T12:00:00Z', { title: 'Старое' }));
      expect(screen.getByRole('status')).toHaveTextContent('Напоминание');
      expect(notify.mock.calls).toEqual([[{ title: 'Напоминание', body: 'Запишите день', target: 'note-abc12345' }]]);
    } finally {
      focused.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  test('reading the context outside the provider fails with a clear message', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Count />)).toThrow('useNotifications must be used within NotificationsProvider');
  });
});
