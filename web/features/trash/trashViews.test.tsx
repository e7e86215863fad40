import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { BackendClient, TrashedNote } from '../../api';
import { DELETE_FOREVER_QUESTION, EMPTY_TRASH_QUESTION, TrashPanel } from './TrashPanel';
import { deletedLabel } from './trashDates';

const trashed = (id: string, title: string, deletedAt: string): TrashedNote => ({ id, title, updatedAt: deletedAt, version: 3, preview: `текст ${id}`, deletedAt });

/** A trash kept in memory, answering as the storage service does. */
function fakeTrash(notes: TrashedNote[]) {
  const calls: string[] = [];
  const client = {
    listTrash: vi.fn(async () => ({ notes: [...notes], hasMore: false, nextCursor: null })),
    deleteFromTrash: vi.fn(async (id: string) => {
      calls.push(`delete ${id}`);
      notes = notes.filter((note) => note.id !== id);
    }),
    emptyTrash: vi.fn(async () => {
      calls.push('empty');
      notes = [];
    }),
  } as unknown as BackendClient;
  return { client, calls, remove: (id: string) => (notes = notes.filter((note) => note.id !== id)) };
}

function renderTrash(trash: ReturnType<typeof fakeTrash>, answers: boolean[] = []) {
  const questions: string[] = [];
  const onRestore = vi.fn(async (id: string) => {
    trash.remove(id);
  });
  const confirm = (question: string) => {
    questions.push(question);
    return answers.shift() ?? false;
  };
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={queryClient}>
      <TrashPanel onRestore={onRestore} confirm={confirm} client={trash.client} />
    </QueryClientProvider>,
  );
  return { questions, onRestore };
}

describe('TrashPanel', { timeout: 20_000 }, () => {
  test('an empty trash says so and offers nothing to delete', async () => {
    renderTrash(fakeTrash([]));
    expect(await screen.findByText('Корзина пуста')).toBeVisible();
    expect(screen.queryByRole('button', { name: 'Очистить корзину' })).toBeNull();
  });

  test('restoring hands the note over; deleting for good asks first and a "no" keeps the note', async () => {
    const trash = fakeTrash([trashed('b', 'Вторая', '2027-01-04T10:00:00Z'), trashed('a', 'Первая', '2027-01-02T10:00:00Z')]);
    const { questions, onRestore } = renderTrash(trash, [false, true]);
    const second = await screen.findByRole('listitem', { name: 'Вторая' });
    expect(screen.getAllByRole('listitem').map((item) => item.getAttribute('aria-label'))).toEqual(['Вторая', 'Первая']);

    await userEvent.click(within(second).getByRole('button', { name: 'Удалить навсегда' }));
    expect(questions).toEqual([DELETE_FOREVER_QUESTION]);
    expect(trash.calls).toEqual([]);
    await userEvent.click(within(second).getByRole('button', { name: 'Удалить навсегда' }));
    await waitFor(() => expect(screen.queryByRole('listitem', { name: 'Вторая' })).toBeNull());
    expect(trash.calls).toEqual(['delete b']);

    await userEvent.click(within(screen.getByRole('listitem', { name: 'Первая' })).getByRole('button', { name: 'Восстановить' }));
    expect(onRestore).toHaveBeenCalledWith('a');
    expect(await screen.findByText('Корзина пуста')).toBeVisible();
  });

  test('emptying asks once for all', async () => {
    const trash = fakeTrash([trashed('a', 'Первая', '2027-01-02T10:00:00Z'), trashed('b', 'Вторая', '2027-01-03T10:00:00Z')]);
    const { questions } = renderTrash(trash, [true]);
    await userEvent.click(await screen.findByRole('button', { name: 'Очистить корзину' }));
    expect(questions).toEqual([EMPTY_TRASH_QUESTION]);
    expect(await screen.findByText('Корзина пуста')).toBeVisible();
    expect(trash.calls).toEqual(['empty']);
  });

  test('a failed deletion says so and keeps the note listed', async () => {
    const trash = fakeTrash([trashed('a', 'Первая', '2027-01-02T10:00:00Z')]);
    (trash.client.deleteFromTrash as ReturnType<typeof vi.fn>).mockRejectedValueOnce(new Error('Сервер недоступен'));
    renderTrash(trash, [true]);
    await userEvent.click(await screen.findByRole('button', { name: 'Удалить навсегда' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Не удалось удалить заметку: Сервер недоступен');
    expect(screen.getByRole('listitem', { name: 'Первая' })).toBeVisible();
  });
});

test.each([
  [new Date(2027, 0, 4, 14, 5), 'Удалена сегодня в 14:05'],
  [new Date(2027, 0, 3, 9, 30), 'Удалена вчера в 09:30'],
  [new Date(2026, 11, 20, 18, 0), 'Удалена 20 декабря 2026 в 18:00'],
])('deletion date %s', (at, expected) => {
  expect(deletedLabel(at.toISOString(), new Date(2027, 0, 4, 15, 0))).toBe(expected);
});
