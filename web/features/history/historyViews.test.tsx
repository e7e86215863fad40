import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { buildNoteContent, type BackendClient, type NoteRevision } from '../../api';
import { createBlock, createDocument } from '../../core';
import { HistoryPanel } from './HistoryPanel';

const doc = (...lines: string[]) => createDocument(lines.map((text) => createBlock('paragraph', [{ text, marks: [] }])), 'n1');
const today = new Date();
const at = (hours: number, minutes: number) => new Date(today.getFullYear(), today.getMonth(), today.getDate(), hours, minutes).toISOString();
const revisions: NoteRevision[] = [
  { id: '3', version: 3, title: 'Сад', savedAt: at(0, 40), kind: 'save', words: 4 },
  { id: '2', version: 2, title: 'Сад', savedAt: at(0, 20), kind: 'conflict', words: 3 },
];

function renderHistory(onRestore = vi.fn(async () => undefined)) {
  const client = {
    listRevisions: vi.fn(async () => ({ revisions, hasMore: false, nextCursor: null })),
    getRevision: vi.fn(async (_note: string, id: string) => ({
      ...revisions.find((revision) => revision.id === id)!,
      content: buildNoteContent(id === '2' ? doc('полила старые грядки') : doc('полила грядки утром рано')),
    })),
  } as unknown as BackendClient;
  const onClose = vi.fn();
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={queryClient}>
      <HistoryPanel touchLayout={false} noteId="n1" currentDocument={doc('полила грядки утром рано')} onRestore={onRestore} onClose={onClose} client={client} />
    </QueryClientProvider>,
  );
  return { onRestore, onClose };
}

describe('HistoryPanel', { timeout: 20_000 }, () => {
  test('a chosen revision is shown marked against the current text and restored on request', async () => {
    const { onRestore, onClose } = renderHistory();
    const dialog = screen.getByRole('dialog', { name: 'История версий' });
    const todaySection = await within(dialog).findByRole('region', { name: 'Сегодня' });
    const lines = within(todaySection).getAllByRole('button');
    expect(lines.map((line) => line.textContent)).toEqual(['00:40+1 словоСохранение', '00:203 словаТекст из конфликта']);

    await userEvent.click(lines[1]!);
    const version = await within(dialog).findByLabelText('Выбранная версия');
    await waitFor(() => expect(version.querySelector('ins')?.textContent).toBe('старые '));
    expect([...version.querySelectorAll('del')].map((node) => node.textContent)).toEqual(['утром ', 'рано ']);

    await userEvent.click(within(version).getByRole('button', { name: 'Восстановить эту версию' }));
    expect(onRestore).toHaveBeenCalledWith(revisions[1]);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });

  test('a failed restore stays open with the reason', async () => {
    const { onClose } = renderHistory(vi.fn(async () => Promise.reject(new Error('Заметка уже изменена в другом месте.'))));
    await userEvent.click(await screen.findByRole('button', { name: /00:40/ }));
    await userEvent.click(await screen.findByRole('button', { name: 'Восстановить эту версию' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Заметка уже изменена в другом месте.');
    expect(onClose).not.toHaveBeenCalled();
  });
});
