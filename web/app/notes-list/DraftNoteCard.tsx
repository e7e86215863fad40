import { entityKey, type Entity } from '../../features/records';
import { Badge, LoadingOrbit } from '../shared';
import type { DraftNote } from '../workspace/shownNotes';
import { CardEntities } from './CardEntities';
import { SwipeToDelete } from './SwipeToDelete';

export interface DraftNoteCardProps {
  readonly draft: DraftNote;
  readonly deleting: boolean;
  readonly deleteDisabled: boolean;
  readonly touchLayout: boolean;
  readonly swipeOpen: boolean;
  readonly onSwipeOpenChange: (id: string, open: boolean) => void;
  readonly onDelete: (id: string) => void;
  readonly activeEntityFilter: Entity | null;
  readonly isEntityFilterActive: (entity: Entity) => boolean;
  readonly onToggleEntityFilter: (entity: Entity) => void;
}

/** The open new note on top of the timeline, with a hint when the filter would hide it once saved. */
export function DraftNoteCard({
  draft,
  deleting,
  deleteDisabled,
  touchLayout,
  swipeOpen,
  onSwipeOpenChange,
  onDelete,
  activeEntityFilter,
  isEntityFilterActive,
  onToggleEntityFilter,
}: DraftNoteCardProps) {
  const lacksFilter =
    activeEntityFilter !== null && !draft.entities.some((entity) => entityKey(entity) === entityKey(activeEntityFilter));
  return (
    <SwipeToDelete
      label="Удалить черновик"
      touchLayout={touchLayout}
      disabled={deleteDisabled}
      open={swipeOpen}
      onOpenChange={(open) => onSwipeOpenChange(draft.id, open)}
      onDelete={() => onDelete(draft.id)}
    >
      <div className="kov-note-card kov-note-card-active kov-note-card-draft relative rounded-[18px] border p-3" data-note-id={draft.id}>
        <div inert={deleting || undefined} className={deleting ? 'opacity-40' : undefined}>
          <div className="flex items-center gap-2">
            <p className="min-w-0 flex-1 truncate font-display text-sm font-semibold text-ink-strong">{draft.title || 'Без названия'}</p>
            <Badge variant="blue">Черновик</Badge>
          </div>
          <CardEntities entities={draft.entities} isEntityFilterActive={isEntityFilterActive} onToggleEntityFilter={onToggleEntityFilter} />
          {lacksFilter ? (
            <p className="mt-2 text-[11px] text-ink-soft">
              Чтобы этот черновик попал в текущий фильтр, привяжите сущность «{activeEntityFilter.name}».
            </p>
          ) : null}
        </div>
        {deleting ? (
          <div className="absolute inset-0 flex items-center justify-center gap-2 rounded-[18px] bg-paper/70 text-xs text-ink">
            <LoadingOrbit size="sm" label="Закрытие черновика…" />
            Закрытие черновика…
          </div>
        ) : null}
      </div>
    </SwipeToDelete>
  );
}
