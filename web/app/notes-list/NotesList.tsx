import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Entity } from '../../features/records';
import { Skeleton } from '../shared';
import type { NoteListItem } from '../workspace/notesListCache';
import type { DraftNote } from '../workspace/shownNotes';
import { DraftNoteCard } from './DraftNoteCard';
import { GroupModeMenu } from './GroupModeMenu';
import { NoteCard } from './NoteCard';
import { groupTimeline, type GroupMode } from './timeline';
import { useLocalDay } from './useLocalDay';

/** The sentinel counts as visible this far before it scrolls into view. */
export const SENTINEL_MARGIN_PX = 120;

export interface NotesListProps {
  readonly authenticated: boolean;
  readonly notes: readonly NoteListItem[];
  readonly draftNote: DraftNote | null;
  readonly search: string;
  readonly loading: boolean;
  readonly hasMoreNotes: boolean;
  readonly loadingMoreNotes: boolean;
  readonly onLoadMoreNotes?: () => void;
  readonly activeNoteId: string | null;
  readonly loadingNoteId: string | null;
  readonly deletingNoteId: string | null;
  readonly activeEntityFilter: Entity | null;
  readonly isEntityFilterActive: (entity: Entity) => boolean;
  readonly onToggleEntityFilter: (entity: Entity) => void;
  readonly onClearEntityFilter: () => void;
  readonly onSelectNote: (id: string) => void;
  readonly onDeleteNote: (id: string) => void;
  readonly onSearchChange: (search: string) => void;
  readonly touchLayout: boolean;
}

/** Whether the draft card shows under a search: its title and entity names contain the normalised search. */
export function draftMatchesSearch(draft: DraftNote, normalisedSearch: string): boolean {
  if (normalisedSearch === '') return true;
  return [draft.title, ...draft.entities.map((entity) => entity.name)].join(' ').toLowerCase().includes(normalisedSearch);
}

function ListSkeleton() {
  return (
    <div className="flex flex-col gap-2" data-notes-skeleton="">
      <Skeleton className="h-3 w-20 rounded-full" />
      <Skeleton className="h-20 rounded-[18px]" />
      <Skeleton className="mt-3 h-3 w-24 rounded-full" />
      {[0, 1, 2, 3, 4].map((index) => (
        <Skeleton key={index} className="h-20 rounded-[18px]" />
      ))}
    </div>
  );
}

function EmptyCard({ text }: { text: string }) {
  return <p className="rounded-[18px] border border-dashed border-border-dim p-4 text-center text-sm text-ink-soft">{text}</p>;
}

/**
 * The notes timeline: group switch and search on top, the draft under
 * "Сейчас", then the groups of the chosen mode, paged by a sentinel near the
 * end. Groups are recomputed only when the entries, the mode or the day change.
 */
export const NotesList = memo(function NotesList(props: NotesListProps) {
  const { authenticated, notes, draftNote, search, loading, hasMoreNotes, loadingMoreNotes, onLoadMoreNotes, touchLayout } = props;
  const { activeNoteId, deletingNoteId, activeEntityFilter, onSelectNote, onDeleteNote } = props;
  const [mode, setMode] = useState<GroupMode>('day');
  const [openSwipeId, setOpenSwipeId] = useState<string | null>(null);
  const today = useLocalDay();
  const normalisedSearch = search.trim().toLowerCase();

  useEffect(() => setOpenSwipeId(null), [touchLayout, activeNoteId, deletingNoteId, mode, normalisedSearch]);

  const groups = useMemo(() => groupTimeline(notes, mode, today), [notes, mode, today]);
  const showDraft = draftNote !== null && draftMatchesSearch(draftNote, normalisedSearch);

  const onSwipeOpenChange = useCallback((id: string, open: boolean) => {
    setOpenSwipeId((current) => (open ? id : current === id ? null : current));
  }, []);
  const select = useCallback(
    (id: string) => {
      setOpenSwipeId(null);
      onSelectNote(id);
    },
    [onSelectNote],
  );
  const remove = useCallback(
    (id: string) => {
      setOpenSwipeId(null);
      onDeleteNote(id);
    },
    [onDeleteNote],
  );

  const sentinel = useRef<HTMLDivElement | null>(null);
  const loadingMoreRef = useRef(loadingMoreNotes);
  loadingMoreRef.current = loadingMoreNotes;
  const canPage = authenticated && hasMoreNotes && onLoadMoreNotes !== undefined;
  useEffect(() => {
    const element = sentinel.current;
    if (!canPage || element === null || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (observed) => {
        if (observed.some((entry) => entry.isIntersecting) && !loadingMoreRef.current) onLoadMoreNotes!();
      },
      { root: null, rootMargin: `${SENTINEL_MARGIN_PX}px`, threshold: 0 },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [canPage, onLoadMoreNotes, notes.length]);

  let body;
  if (!authenticated) body = <EmptyCard text="Нет связи с хранилищем: войдите снова, чтобы увидеть заметки." />;
  else if (loading && notes.length === 0 && draftNote === null) body = <ListSkeleton />;
  else if (notes.length > 0 || showDraft) {
    let previousMonth: string | undefined;
    body = (
      <>
        {showDraft ? (
          <section aria-label="Сейчас" className="flex flex-col gap-2">
            <h3 className="kov-timeline-heading">Сейчас</h3>
            <DraftNoteCard
              draft={draftNote}
              deleting={deletingNoteId === draftNote.id}
              deleteDisabled={deletingNoteId !== null}
              touchLayout={touchLayout}
              swipeOpen={openSwipeId === draftNote.id}
              onSwipeOpenChange={onSwipeOpenChange}
              onDelete={remove}
              activeEntityFilter={activeEntityFilter}
              isEntityFilterActive={props.isEntityFilterActive}
              onToggleEntityFilter={props.onToggleEntityFilter}
            />
          </section>
        ) : null}
        {groups.map((group) => {
          const monthHeading = mode === 'week' && group.monthKey !== previousMonth ? group.monthTitle : undefined;
          previousMonth = group.monthKey;
          return (
            <div key={group.key} className="flex flex-col gap-2">
              {monthHeading ? <h3 className="kov-timeline-month">{monthHeading}</h3> : null}
              <section aria-label={group.title} className="flex flex-col gap-2">
                <header className="flex items-center justify-between">
                  <div>
                    <h4 className="kov-timeline-heading">{group.title}</h4>
                    {group.subtitle ? <p className="text-[11px] text-ink-soft">{group.subtitle}</p> : null}
                  </div>
                  <span aria-hidden="true" className="text-ink-soft">
                    ›
                  </span>
                </header>
                {group.summary ? <p className="kov-timeline-summary rounded-xl px-3 py-1.5 text-[11px] text-ink-soft">{group.summary}</p> : null}
                {group.entries.map((note) => (
                  <NoteCard
                    key={note.id}
                    note={note}
                    now={today}
                    active={note.id === activeNoteId}
                    loading={note.id === props.loadingNoteId}
                    deleting={note.id === deletingNoteId}
                    deleteDisabled={deletingNoteId !== null}
                    touchLayout={touchLayout}
                    swipeOpen={openSwipeId === note.id}
                    onSwipeOpenChange={onSwipeOpenChange}
                    onSelect={select}
                    onDelete={remove}
                    isEntityFilterActive={props.isEntityFilterActive}
                    onToggleEntityFilter={props.onToggleEntityFilter}
                  />
                ))}
              </section>
            </div>
          );
        })}
        {canPage ? (
          <div ref={sentinel} className="py-2 text-center text-xs text-ink-soft" data-notes-sentinel="">
            {loadingMoreNotes ? 'Загрузка…' : null}
          </div>
        ) : null}
      </>
    );
  } else if (normalisedSearch !== '') body = <EmptyCard text="Ничего не найдено." />;
  else if (activeEntityFilter !== null) body = <EmptyCard text="По этой сущности заметок пока нет." />;
  else body = <EmptyCard text="No notes yet. Create one and press Save." />;

  return (
    <div className="kov-notes-list flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <GroupModeMenu mode={mode} onChange={setMode} />
        <input
          type="search"
          value={search}
          placeholder="Поиск"
          aria-label="Поиск"
          onChange={(event) => props.onSearchChange(event.target.value)}
          className="h-9 min-w-0 flex-1 rounded-full border border-border-dim bg-paper px-3 text-sm text-ink outline-none focus:border-accent"
        />
      </div>
      {activeEntityFilter !== null ? (
        <div className="flex items-center gap-2 rounded-full bg-accent-soft px-3 py-1 text-xs text-ink-strong">
          <span className="min-w-0 flex-1 truncate">{activeEntityFilter.name}</span>
          <button type="button" onClick={props.onClearEntityFilter} className="font-semibold text-accent">
            Сбросить
          </button>
        </div>
      ) : null}
      <div className="flex flex-col gap-4">{body}</div>
    </div>
  );
});
