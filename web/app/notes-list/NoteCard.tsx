import { memo, type KeyboardEvent } from 'react';
import { MoodGlyph } from '../../features/mood';
import { nearestMoodLevel, normaliseMood, type Entity } from '../../features/records';
import { cx, LoadingOrbit, MarkedText } from '../shared';
import type { NoteListItem } from '../workspace/notesListCache';
import { CardEntities } from './CardEntities';
import { NoteCover } from './NoteCover';
import { SwipeToDelete } from './SwipeToDelete';
import { cardTime } from './timeline';

export interface NoteCardProps {
  readonly note: NoteListItem;
  readonly now: Date;
  readonly active: boolean;
  readonly loading: boolean;
  readonly deleting: boolean;
  readonly deleteDisabled: boolean;
  readonly touchLayout: boolean;
  readonly swipeOpen: boolean;
  readonly onSwipeOpenChange: (id: string, open: boolean) => void;
  readonly onSelect: (id: string) => void;
  readonly onDelete: (id: string) => void;
  readonly isEntityFilterActive: (entity: Entity) => boolean;
  readonly onToggleEntityFilter: (entity: Entity) => void;
}

/** The shown title of a stored note: its title, else its preview, else "Без названия". */
export function shownTitle(note: Pick<NoteListItem, 'title' | 'preview'>): string {
  return note.title || note.preview || 'Без названия';
}

/** A stored note in the timeline: a button named by its shown title (with its first picture on top), inside its swipe-to-delete. */
export const NoteCard = memo(function NoteCard({
  note,
  now,
  active,
  loading,
  deleting,
  deleteDisabled,
  touchLayout,
  swipeOpen,
  onSwipeOpenChange,
  onSelect,
  onDelete,
  isEntityFilterActive,
  onToggleEntityFilter,
}: NoteCardProps) {
  const title = shownTitle(note);
  // The level the user sees is the one nearest the value, whatever label was stored.
  const mood = normaliseMood(note.mood);
  const level = mood ? nearestMoodLevel(mood.value) : undefined;
  const select = () => {
    if (deleting) return;
    if (touchLayout && swipeOpen) {
      onSwipeOpenChange(note.id, false);
      return;
    }
    onSelect(note.id);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    select();
  };
  return (
    <SwipeToDelete
      label="Удалить заметку"
      touchLayout={touchLayout}
      disabled={deleteDisabled}
      open={swipeOpen}
      onOpenChange={(open) => onSwipeOpenChange(note.id, open)}
      onDelete={() => onDelete(note.id)}
    >
      <div
        role="button"
        tabIndex={deleting ? -1 : 0}
        aria-label={title}
        aria-current={active ? 'true' : undefined}
        aria-disabled={deleting || undefined}
        data-note-id={note.id}
        onClick={select}
        onKeyDown={onKeyDown}
        className={cx('kov-note-card relative block w-full cursor-pointer rounded-[18px] border p-3 text-left', active && 'kov-note-card-active')}
      >
        <div className={cx(deleting && 'pointer-events-none opacity-40')} inert={deleting || undefined}>
          <NoteCover noteId={note.id} updatedAt={note.updatedAt} />
          <div className="flex items-start gap-2">
            <div className="min-w-0 flex-1">
              <p className="truncate font-display text-sm font-semibold text-ink-strong">{title}</p>
              {note.preview && note.preview !== title ? <p className="mt-0.5 line-clamp-2 text-xs text-ink-soft">{note.previewMarks ? <MarkedText text={note.preview} marks={note.previewMarks} /> : note.preview}</p> : null}
            </div>
            {level ? <MoodGlyph label={level.label} size="sm" active title={`Настроение: ${level.title}`} /> : null}
          </div>
          <CardEntities entities={note.entities ?? []} isEntityFilterActive={isEntityFilterActive} onToggleEntityFilter={onToggleEntityFilter} />
          <div className="mt-2 flex items-center gap-2 text-[11px] text-ink-soft">
            {loading ? (
              <span className="inline-flex items-center gap-1">
                <LoadingOrbit size="sm" />
                Загрузка
              </span>
            ) : null}
            <span className="ml-auto">{cardTime(note.entryDate ?? note.updatedAt, now)}</span>
          </div>
        </div>
        {deleting ? (
          <div className="absolute inset-0 flex items-center justify-center gap-2 rounded-[18px] bg-paper/70 text-xs text-ink">
            <LoadingOrbit size="sm" label="Удаление…" />
            Удаление…
          </div>
        ) : null}
      </div>
    </SwipeToDelete>
  );
});
