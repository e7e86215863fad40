import { useMemo, useState } from 'react';
import { useInfiniteQuery, useQueryClient } from '@tanstack/react-query';
import { backendClient, displayTitle, QueryKeys, UNTITLED_NOTE_TITLE, type BackendClient, type TrashPage } from '../../api';
import { deletedLabel } from './trashDates';
import { errorText } from '../../lib/errors';

/** The question before anything leaves the trash for good. */
export const DELETE_FOREVER_QUESTION = 'Удалить заметку навсегда? Это нельзя отменить.';
export const EMPTY_TRASH_QUESTION = 'Удалить все заметки корзины навсегда? Это нельзя отменить.';

export interface TrashPanelProps {
  /** Brings the note back and opens it; resolves once it is back. */
  readonly onRestore: (id: string) => Promise<void>;
  /** Asks the person; `window.confirm` on the page. */
  readonly confirm?: (question: string) => boolean;
  readonly client?: BackendClient;
}

const PAGE_SIZE = 30;

/**
 * "Корзина": the deleted notes, newest deletion first, with their deletion
 * dates, "Восстановить" and "Удалить навсегда" each, and "Очистить корзину";
 * an empty trash says "Корзина пуста". What is deleted for good is asked first.
 */
export function TrashPanel({ onRestore, confirm = (question) => window.confirm(question), client = backendClient }: TrashPanelProps) {
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const trash = useInfiniteQuery({
    queryKey: QueryKeys.backend.trash,
    queryFn: ({ pageParam, signal }) => client.listTrash({ limit: PAGE_SIZE, cursor: pageParam, signal }),
    initialPageParam: null as string | null,
    getNextPageParam: (page: TrashPage) => (page.hasMore && page.nextCursor ? page.nextCursor : undefined),
    staleTime: 0,
  });
  const notes = useMemo(() => trash.data?.pages.flatMap((page) => page.notes) ?? [], [trash.data]);
  const now = new Date();

  const run = async (key: string, action: () => Promise<void>, failure: string) => {
    if (busy !== null) return;
    setBusy(key);
    setError(null);
    try {
      await action();
    } catch (thrown) {
      setError(thrown instanceof Error && thrown.message ? `${failure}: ${errorText(thrown, failure)}` : failure);
    } finally {
      setBusy(null);
      await queryClient.invalidateQueries({ queryKey: QueryKeys.backend.trash });
    }
  };

  if (trash.isPending) return <p className="px-1 text-sm text-ink-soft">Открываем корзину…</p>;
  if (trash.isError)
    return (
      <p role="alert" className="px-1 text-sm text-[#B65A6B]">
        Не удалось открыть корзину.
      </p>
    );

  return (
    <div className="kov-trash flex flex-col gap-3" aria-label="Корзина">
      {error !== null ? (
        <p role="alert" className="text-sm text-[#B65A6B]">
          {error}
        </p>
      ) : null}
      {notes.length === 0 ? (
        <p className="kov-trash-empty py-6 text-center text-sm text-ink-soft">Корзина пуста</p>
      ) : (
        <>
          <p className="text-xs text-ink-soft">Заметки удаляются навсегда через 30 дней в корзине.</p>
          <ul className="flex flex-col gap-2">
            {notes.map((note) => {
              const title = displayTitle(note.title, null) || UNTITLED_NOTE_TITLE;
              return (
                <li key={note.id} className="kov-trash-note rounded-2xl border border-border-dim px-3 py-2" aria-label={title}>
                  <p className="truncate text-sm font-semibold text-ink-strong">{title}</p>
                  {note.preview ? <p className="line-clamp-2 text-xs text-ink-soft">{note.preview}</p> : null}
                  <p className="mt-1 text-[11px] text-ink-soft">{deletedLabel(note.deletedAt, now)}</p>
                  <div className="mt-2 flex gap-2">
                    <button
                      type="button"
                      className="kov-notice-action"
                      disabled={busy !== null}
                      onClick={() => void run(note.id, () => onRestore(note.id), 'Не удалось восстановить заметку')}
                    >
                      Восстановить
                    </button>
                    <button
                      type="button"
                      className="kov-notice-action kov-notice-quiet"
                      disabled={busy !== null}
                      onClick={() => {
                        if (confirm(DELETE_FOREVER_QUESTION)) void run(note.id, () => client.deleteFromTrash(note.id), 'Не удалось удалить заметку');
                      }}
                    >
                      Удалить навсегда
                    </button>
                  </div>
                </li>
              );
            })}
          </ul>
          {trash.hasNextPage ? (
            <button type="button" className="kov-notice-action self-start" disabled={trash.isFetchingNextPage} onClick={() => void trash.fetchNextPage()}>
              Показать ещё
            </button>
          ) : null}
          <button
            type="button"
            className="h-10 rounded-full border border-border-dim text-sm font-semibold text-ink hover:bg-surface-2"
            disabled={busy !== null}
            onClick={() => {
              if (confirm(EMPTY_TRASH_QUESTION)) void run('all', () => client.emptyTrash(), 'Не удалось очистить корзину');
            }}
          >
            Очистить корзину
          </button>
        </>
      )}
    </div>
  );
}
