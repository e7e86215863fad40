import { cx } from '../../ui';
import type { Entity } from '../records';
import { entityTypeGlyphs } from './entityTypes';

export interface EntityChipProps {
  readonly entity: Pick<Entity, 'name' | 'type'>;
  /** A count shown in a badge when above 0 (the entity's note count). */
  readonly count?: number;
  /** Makes the pill a button. */
  readonly onClick?: () => void;
  /** Adds a "✕" button that removes the entity. */
  readonly onRemove?: () => void;
  /** Highlights the pill (an active filter, a chosen entity). */
  readonly active?: boolean;
  readonly className?: string;
}

/**
 * A small pill with the entity's glyph and its name on one truncated line; a
 * count badge only when the count is above 0; clickable when `onClick` is
 * given; with `onRemove` a "✕" button named "Убрать сущность <name>".
 */
export function EntityChip({ entity, count = 0, onClick, onRemove, active = false, className }: EntityChipProps) {
  const content = (
    <>
      <span aria-hidden="true" className="kov-entity-chip-glyph">
        {entityTypeGlyphs[entity.type]}
      </span>
      <span className="min-w-0 truncate">{entity.name}</span>
      {count > 0 && <span className="kov-entity-chip-count">{count}</span>}
    </>
  );
  return (
    <span className={cx('kov-entity-chip', active && 'kov-entity-chip-active', className)} data-entity-type={entity.type}>
      {onClick ? (
        <button type="button" className="kov-entity-chip-main" onClick={onClick}>
          {content}
        </button>
      ) : (
        <span className="kov-entity-chip-main">{content}</span>
      )}
      {onRemove && (
        <button
          type="button"
          className="kov-entity-chip-remove"
          aria-label={`Убрать сущность ${entity.name}`}
          title="Убрать"
          onClick={onRemove}
        >
          ✕
        </button>
      )}
    </span>
  );
}
