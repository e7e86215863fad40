import { Badge, cx } from '../../ui';
import type { Entity } from '../records';
import { entityTypeGlyphs, entityTypeLabels, noteCountText } from './entityTypes';

export interface EntityCardProps {
  readonly entity: Entity;
  /** The category line; the singular type label when absent. */
  readonly categoryLabel?: string;
  readonly noteCount?: number;
  /** The open note already holds this entity ("В заметке"). */
  readonly inNote?: boolean;
  /** Highlighted (the notes list is filtered by it). */
  readonly active?: boolean;
  /** A press on the card's main area. */
  readonly onSelect?: () => void;
  readonly onAdd?: () => void;
  readonly onRemove?: () => void;
}

/**
 * One entity in the catalog: glyph badge, name on one truncated line, then the
 * category line, the note count ("2 мысли" for books, "2 заметки" otherwise) and
 * "В заметке"; optional add and remove buttons at the right.
 */
export function EntityCard({ entity, categoryLabel, noteCount = 0, inNote = false, active = false, onSelect, onAdd, onRemove }: EntityCardProps) {
  const main = (
    <>
      <span className="kov-entity-glyph-badge" aria-hidden="true">
        {entityTypeGlyphs[entity.type]}
      </span>
      <span className="flex min-w-0 flex-1 flex-col items-start text-left">
        <span className="w-full truncate text-sm font-semibold text-ink-strong">{entity.name}</span>
        <span className="flex flex-wrap items-center gap-1.5 text-[11px] text-ink-soft">
          <span>{categoryLabel ?? entityTypeLabels[entity.type]}</span>
          {noteCount > 0 && <Badge>{noteCountText(entity.type, noteCount)}</Badge>}
          {inNote && <Badge variant="blue">В заметке</Badge>}
        </span>
      </span>
    </>
  );
  return (
    <div className={cx('kov-entity-card', active && 'kov-entity-card-active')} data-entity-type={entity.type}>
      {onSelect ? (
        <button type="button" className="flex min-w-0 flex-1 items-center gap-2.5" onClick={onSelect} aria-pressed={active}>
          {main}
        </button>
      ) : (
        <div className="flex min-w-0 flex-1 items-center gap-2.5">{main}</div>
      )}
      {onAdd && (
        <button
          type="button"
          className="kov-entity-card-action"
          aria-label={`Добавить сущность ${entity.name}`}
          title="Добавить"
          onClick={onAdd}
        >
          <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round">
            <path d="M8 3v10M3 8h10" />
          </svg>
        </button>
      )}
      {onRemove && (
        <button
          type="button"
          className="kov-entity-card-action"
          aria-label={`Убрать сущность ${entity.name}`}
          title="Убрать"
          onClick={onRemove}
        >
          <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round">
            <path d="M4 4l8 8M12 4l-8 8" />
          </svg>
        </button>
      )}
    </div>
  );
}
