import { useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { EntityChip, entityTypeGlyphs, entityTypeLabels } from '../../features/entities';
import type { Entity } from '../../features/records';

export interface CardEntitiesProps {
  readonly entities: readonly Entity[];
  readonly isEntityFilterActive: (entity: Entity) => boolean;
  readonly onToggleEntityFilter: (entity: Entity) => void;
}

const SHOWN = 2;
const PANEL_WIDTH = 240;
const CLOSE_GRACE_MS = 150;
const MARGIN = 8;

/** The hidden-entities panel under its button, kept inside the window (it lives on the page body, above the card's clipping). */
function panelPlace(button: HTMLElement): { left: number; top: number } {
  const rect = button.getBoundingClientRect();
  return { left: Math.max(MARGIN, Math.min(rect.left, window.innerWidth - PANEL_WIDTH - MARGIN)), top: rect.bottom + 4 };
}

/**
 * A card's entities: the first two as chips (the filter entity inverted), the
 * rest behind a "+N" button whose hover or focus lists them; a click toggles
 * the filter without selecting the card.
 */
export function CardEntities({ entities, isEntityFilterActive, onToggleEntityFilter }: CardEntitiesProps) {
  const [open, setOpen] = useState(false);
  const more = useRef<HTMLButtonElement | null>(null);
  const panel = useRef<HTMLSpanElement | null>(null);
  const closing = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const show = () => {
    clearTimeout(closing.current);
    setOpen(true);
  };
  // A short grace lets the pointer cross from the button to the panel.
  const hide = () => {
    clearTimeout(closing.current);
    closing.current = setTimeout(() => setOpen(false), CLOSE_GRACE_MS);
  };
  if (entities.length === 0) return null;
  const shown = entities.slice(0, SHOWN);
  const hidden = entities.slice(SHOWN);
  const toggle = (entity: Entity) => (event?: { stopPropagation(): void }) => {
    event?.stopPropagation();
    onToggleEntityFilter(entity);
  };
  return (
    <div className="mt-2 flex flex-wrap items-center gap-1.5" onClick={(event) => event.stopPropagation()} onKeyDown={(event) => event.stopPropagation()}>
      {shown.map((entity) => (
        <EntityChip key={entity.id} entity={entity} active={isEntityFilterActive(entity)} onClick={() => toggle(entity)()} />
      ))}
      {hidden.length > 0 ? (
        <span
          className="relative"
          data-swipe-exclude=""
          onMouseEnter={show}
          onMouseLeave={hide}
          onFocus={show}
          onBlur={(event) => {
            const next = event.relatedTarget as Node | null;
            if (!event.currentTarget.contains(next) && !panel.current?.contains(next)) hide();
          }}
        >
          <button
            ref={more}
            type="button"
            aria-label={`Скрытые сущности: ${hidden.map((entity) => entity.name).join(', ')}`}
            aria-expanded={open}
            className="kov-entity-more rounded-full border border-border-dim px-2 py-0.5 text-[11px] font-semibold text-ink-soft"
          >
            +{hidden.length}
          </button>
          {open && more.current
            ? createPortal(
            <span
              ref={panel}
              className="kov-entity-more-panel fixed z-[600] block w-60 rounded-2xl border border-border-dim bg-paper p-2 shadow-[var(--app-shadow-lift)]"
              style={panelPlace(more.current)}
            >
              <span className="flex items-center justify-between px-1 pb-1 text-[11px] font-semibold text-ink-soft">
                <span>Ещё сущности</span>
                <span>{hidden.length}</span>
              </span>
              {hidden.map((entity) => (
                <button
                  key={entity.id}
                  type="button"
                  onClick={toggle(entity)}
                  className="flex w-full items-center gap-2 rounded-xl px-2 py-1.5 text-left text-xs text-ink hover:bg-surface-2"
                >
                  <span aria-hidden="true">{entityTypeGlyphs[entity.type]}</span>
                  <span className="min-w-0 flex-1 truncate">{entity.name}</span>
                  <span className="text-[10px] text-ink-soft">{entityTypeLabels[entity.type]}</span>
                  {isEntityFilterActive(entity) ? <span aria-hidden="true">✓</span> : null}
                </button>
              ))}
            </span>,
            document.body,
          )
            : null}
        </span>
      ) : null}
    </div>
  );
}
