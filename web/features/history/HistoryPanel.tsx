import { useId, useMemo, useReducer } from 'react';
import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import type { NoteDocument } from '../../core';
import { backendClient, QueryKeys, readNoteDocument, type BackendClient, type NoteRevision, type RevisionsPage } from '../../api';
import { cx, ModalSheet } from '../../ui';
import { HISTORY_PANEL_START, historyPanelTransition } from './historyPanelState';
import { revisionDays } from './revisionList';
import { documentText } from './revisionText';
import { diffWords, LINE_BREAK, type DiffPiece } from './wordDiff';
import { errorText } from '../../lib/errors';

export interface HistoryPanelProps {
  readonly touchLayout: boolean;
  readonly noteId: string;
  /** The open note's text now, which the chosen revision is compared with. */
  readonly currentDocument: NoteDocument;
  /** Restores the revision as the note's next version; resolves once it is open in the editor. */
  readonly onRestore: (revision: NoteRevision) => Promise<void>;
  readonly onClose: () => void;
  readonly client?: BackendClient;
}

const PAGE_SIZE = 50;

function DiffText({ pieces }: { readonly pieces: readonly DiffPiece[] }) {
  return (
    <p className="kov-history-text whitespace-pre-wrap break-words text-[15px] leading-relaxed">
      {pieces.map((piece, index) => {
        if (piece.text === LINE_BREAK) return piece.kind === 'removed' ? null : <br key={index} />;
        const word = `${piece.text} `;
        if (piece.kind === 'added')
          return (
            <ins key={index} className="kov-history-added" title="Есть в этой версии, нет в текущей">
              {word}
            </ins>
          );
        if (piece.kind === 'removed')
          return (
            <del key={index} className="kov-history-removed" title="Есть в текущей версии, нет в этой">
              {word}
            </del>
          );
        return <span key={index}>{word}</span>;
      })}
    </p>
  );
}

/**
 * "История версий" of a note: its revisions grouped by day with their time,
 * kind and change in words; a chosen one is shown read-only with the words
 * it adds and removes against the current text marked, and "Восстановить
 * эту версию" makes it the note's next version. A bottom sheet on the phone
 * (the list, then the chosen version), a dialog beside the text elsewhere.
 */
export function HistoryPanel({ touchLayout, noteId, currentDocument, onRestore, onClose, client = backendClient }: HistoryPanelProps) {
  const titleId = useId();
  const [state, dispatch] = useReducer(historyPanelTransition, HISTORY_PANEL_START);
  const list = useInfiniteQuery({
    queryKey: QueryKeys.backend.notes.revisions(noteId),
    queryFn: ({ pageParam, signal }) => client.listRevisions(noteId, { limit: PAGE_SIZE, cursor: pageParam, signal }),
    initialPageParam: null as string | null,
    getNextPageParam: (page: RevisionsPage) => (page.hasMore && page.nextCursor ? page.nextCursor : undefined),
    staleTime: 0,
  });
  const revisions = useMemo(() => list.data?.pages.flatMap((page) => page.revisions) ?? [], [list.data]);
  const days = useMemo(() => revisionDays(revisions, new Date()), [revisions]);
  const selected = revisions.find((revision) => revision.id === state.selectedId) ?? null;
  const shown = useQuery({
    queryKey: QueryKeys.backend.notes.revision(noteId, state.selectedId ?? ''),
    queryFn: ({ signal }) => client.getRevision(noteId, state.selectedId ?? '', signal),
    enabled: state.selectedId !== null,
  });
  const pieces = useMemo(
    () => (shown.data ? diffWords(documentText(currentDocument), documentText(readNoteDocument(shown.data.content, noteId))) : []),
    [shown.data, currentDocument, noteId],
  );

  const restore = async () => {
    if (selected === null || state.restoring) return;
    dispatch({ type: 'restore-started' });
    try {
      await onRestore(selected);
      dispatch({ type: 'restore-done' });
      onClose();
    } catch (failure) {
      dispatch({ type: 'restore-failed', error: errorText(failure, 'Не удалось восстановить версию') });
    }
  };

  const listView = (
    <div className="kov-history-list flex min-h-0 flex-col gap-4 overflow-y-auto" aria-label="Версии заметки">
      {list.isPending ? <p className="text-sm text-ink-soft">Загружаем историю…</p> : null}
      {list.isError ? <p role="alert" className="text-sm text-[#B65A6B]">Не удалось загрузить историю версий.</p> : null}
      {list.isSuccess && revisions.length === 0 ? <p className="text-sm text-ink-soft">Версий пока нет: они появятся после сохранения.</p> : null}
      {days.map((day) => (
        <section key={day.label} aria-label={day.label}>
          <h3 className="mb-1 text-xs font-semibold uppercase tracking-wide text-ink-soft">{day.label}</h3>
          <ul className="flex flex-col gap-1">
            {day.lines.map((line) => (
              <li key={line.revision.id}>
                <button
                  type="button"
                  aria-pressed={line.revision.id === state.selectedId}
                  onClick={() => dispatch({ type: 'select', revisionId: line.revision.id })}
                  className={cx('kov-history-line grid w-full grid-cols-[auto_1fr] gap-x-3 rounded-xl px-3 py-2 text-left text-sm', line.revision.id === state.selectedId && 'kov-history-line-active')}
                >
                  <span className="font-semibold tabular-nums text-ink-strong">{line.time}</span>
                  <span className="text-right tabular-nums text-ink-soft">{line.change}</span>
                  <span className="col-span-2 truncate text-xs text-ink">{line.kindLabel}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
      {list.hasNextPage ? (
        <button type="button" className="kov-notice-action self-start" disabled={list.isFetchingNextPage} onClick={() => void list.fetchNextPage()}>
          Показать более ранние
        </button>
      ) : null}
    </div>
  );

  const versionView =
    selected === null ? (
      touchLayout ? null : <p className="text-sm text-ink-soft">Выберите версию, чтобы сравнить её с текущим текстом.</p>
    ) : (
      <div className="kov-history-version flex min-h-0 flex-col gap-3" aria-label="Выбранная версия">
        {touchLayout ? (
          <button type="button" className="kov-notice-action self-start" onClick={() => dispatch({ type: 'back' })}>
            ← К списку версий
          </button>
        ) : null}
        <h3 className="font-display text-base font-semibold text-ink-strong">{shown.data?.title ?? selected.title}</h3>
        <div className="min-h-0 flex-1 overflow-y-auto rounded-xl border border-border-dim p-3">
          {shown.isPending ? <p className="text-sm text-ink-soft">Загружаем версию…</p> : null}
          {shown.isError ? <p role="alert" className="text-sm text-[#B65A6B]">Не удалось загрузить эту версию.</p> : null}
          {shown.data ? <DiffText pieces={pieces} /> : null}
        </div>
        {state.error !== null ? (
          <p role="alert" className="text-sm text-[#B65A6B]">
            {state.error}
          </p>
        ) : null}
        <button
          type="button"
          className="h-10 rounded-full bg-accent px-4 text-sm font-semibold text-paper disabled:opacity-60"
          disabled={state.restoring || !shown.data}
          onClick={() => void restore()}
        >
          {state.restoring ? 'Восстанавливаем…' : 'Восстановить эту версию'}
        </button>
      </div>
    );

  return (
    <ModalSheet
      touchLayout={touchLayout}
      onClose={onClose}
      desktopMaxWidth="lg"
      touchDragToClose
      ariaLabelledBy={titleId}
      header={
        <div className="flex items-center gap-2 px-5 pb-2 pt-4">
          <h2 id={titleId} className="flex-1 font-display text-lg font-semibold text-ink-strong">
            История версий
          </h2>
          <button type="button" aria-label="Закрыть историю версий" className="kov-round-button" onClick={onClose}>
            <span aria-hidden="true">✕</span>
          </button>
        </div>
      }
      body={
        touchLayout ? (
          <div className="flex max-h-[70vh] min-h-[40vh] flex-col px-5 pb-5">{selected === null ? listView : versionView}</div>
        ) : (
          <div className="grid max-h-[70vh] min-h-[50vh] grid-cols-[minmax(0,2fr)_minmax(0,3fr)] gap-4 px-5 pb-5">
            {listView}
            {versionView}
          </div>
        )
      }
      footer={null}
    />
  );
}
