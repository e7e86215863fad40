import { useMemo, useState } from 'react';
import { Button } from '../../editor-ui/controls';
import { entityKey } from '../records';
import type { Entity, EntityCategory } from '../records';
import type { EntityLinkInput } from './catalogLists';
import { EntityCard } from './EntityCard';
import { EntityPicker } from './EntityPicker';
import { entityTypeLabels } from './entityTypes';
import { groupEntitiesByCategory, topBooks } from './entityGroups';
import { matchesEntitySearch } from './entitySearch';
import { NewCategoryDialog } from './NewCategoryDialog';

export interface EntityCatalogPanelProps {
  readonly currentEntities: readonly Entity[];
  readonly allEntities: readonly Entity[];
  readonly entityCategories: readonly EntityCategory[];
  readonly entityNoteIds: ReadonlyMap<string, readonly string[]>;
  readonly activeEntityFilter: Entity | null;
  readonly onAddEntity: (input: EntityLinkInput) => unknown;
  readonly onRemoveEntity: (entityId: string) => void;
  readonly onCreateCategory: (name: string) => Promise<unknown>;
  readonly onFilterEntity: (entity: Entity) => void;
  readonly onClearEntityFilter: () => void;
  readonly isFilterActive: (entity: Entity) => boolean;
  readonly onClose: () => void;
  readonly showHeader?: boolean;
  readonly touchLayout?: boolean;
}

function linkOf(entity: Entity): EntityLinkInput {
  return { id: entity.id, name: entity.name, type: entity.type, ...(entity.categoryId !== undefined ? { categoryId: entity.categoryId } : {}) };
}

function SectionTitle({ title, count, subtitle }: { title: string; count?: number; subtitle?: string }) {
  return (
    <div className="mb-2 flex items-start justify-between gap-2">
      <div>
        <h3 className="font-display text-sm font-semibold text-ink-strong">{title}</h3>
        {subtitle && <p className="text-[11px] text-ink-soft">{subtitle}</p>}
      </div>
      {count !== undefined && <span className="text-xs font-semibold text-ink-soft">{count}</span>}
    </div>
  );
}

/**
 * The "Сущности" side panel: search, the active filter, the best-noted books,
 * the open note's entities and the whole catalog in groups. A card press
 * filters the notes by its entity; "Связь" opens the picker and "Категория"
 * the new-category dialog.
 */
export function EntityCatalogPanel({
  currentEntities,
  allEntities,
  entityCategories,
  entityNoteIds,
  activeEntityFilter,
  onAddEntity,
  onRemoveEntity,
  onCreateCategory,
  onFilterEntity,
  onClearEntityFilter,
  isFilterActive,
  onClose,
  showHeader = true,
  touchLayout = false,
}: EntityCatalogPanelProps) {
  const [search, setSearch] = useState('');
  const [pickerOpen, setPickerOpen] = useState(false);
  const [categoryDialogOpen, setCategoryDialogOpen] = useState(false);

  const noteCount = (entity: Entity) => entityNoteIds.get(entityKey(entity))?.length ?? 0;
  const noteKeys = useMemo(() => new Set(currentEntities.map(entityKey)), [currentEntities]);
  const matching = useMemo(() => allEntities.filter((entity) => matchesEntitySearch(entity, search)), [allEntities, search]);
  const noteMatching = currentEntities.filter((entity) => matchesEntitySearch(entity, search));
  const groups = useMemo(() => groupEntitiesByCategory(matching, entityCategories), [matching, entityCategories]);
  const books = topBooks(matching, noteCount);
  const bookNotes = matching.filter((entity) => entity.type === 'book').reduce((sum, entity) => sum + noteCount(entity), 0);

  return (
    <div className="flex h-full min-h-0 flex-col" aria-label="Сущности" role="region">
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-3 py-3">
        {showHeader && (
          <div className="flex items-center justify-between gap-2">
            <h2 className="font-display text-base font-semibold text-ink-strong">Сущности</h2>
            <Button size="icon" aria-label="Закрыть" title="Закрыть" onClick={onClose}>
              ✕
            </Button>
          </div>
        )}

        <div className="flex flex-col gap-2">
          <span className="kov-entity-chip kov-entity-chip-main self-start text-ink-soft">
            Категории
            <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.5">
              <path d="M2.5 4l2.5 2.5L7.5 4" />
            </svg>
          </span>
          <input
            type="search"
            value={search}
            placeholder="Поиск"
            aria-label="Поиск"
            className="kov-field"
            onChange={(event) => setSearch(event.target.value)}
          />
          {activeEntityFilter && (
            <div className="flex items-center gap-2">
              <span className="kov-entity-chip kov-entity-chip-main kov-entity-chip-active min-w-0">
                <span className="truncate">{activeEntityFilter.name}</span>
              </span>
              <Button size="sm" variant="outline" onClick={onClearEntityFilter}>
                Сбросить
              </Button>
            </div>
          )}
          <div className="flex gap-2">
            <Button variant="outline" className="flex-1" onClick={() => setPickerOpen(true)}>
              Связь
            </Button>
            <Button variant="outline" className="flex-1" onClick={() => setCategoryDialogOpen(true)}>
              Категория
            </Button>
          </div>
        </div>

        {books.length > 0 && (
          <section className="kov-entity-section" aria-label="Книги">
            <SectionTitle title="Книги" subtitle="мысли по чтению в одном месте" count={bookNotes} />
            <div className="flex flex-col gap-0.5">
              {books.map((entity) => (
                <EntityCard
                  key={entityKey(entity)}
                  entity={entity}
                  categoryLabel={entityTypeLabels.book}
                  noteCount={noteCount(entity)}
                  active={isFilterActive(entity)}
                  onSelect={() => onFilterEntity(entity)}
                />
              ))}
            </div>
          </section>
        )}

        <section className="kov-entity-section" aria-label="Эта заметка">
          <SectionTitle title="Эта заметка" count={currentEntities.length} />
          {noteMatching.length === 0 ? (
            <p className="text-xs text-ink-soft">{currentEntities.length === 0 ? 'Пока ни к чему не привязана.' : 'Ничего не найдено.'}</p>
          ) : (
            <div className="flex flex-col gap-0.5">
              {noteMatching.map((entity) => (
                <EntityCard
                  key={entityKey(entity)}
                  entity={entity}
                  noteCount={noteCount(entity)}
                  inNote
                  active={isFilterActive(entity)}
                  onSelect={() => onFilterEntity(entity)}
                  onRemove={() => onRemoveEntity(entity.id)}
                />
              ))}
            </div>
          )}
        </section>

        <section className="kov-entity-section" aria-label="Каталог">
          <SectionTitle title="Каталог" count={allEntities.length > 0 ? allEntities.length : undefined} />
          {groups.length === 0 ? (
            <p className="text-xs text-ink-soft">
              {allEntities.length === 0 ? 'Сущности появятся здесь после добавления.' : 'Ничего не найдено.'}
            </p>
          ) : (
            <div className="flex flex-col gap-3">
              {groups.map((group) => (
                <div key={group.key} role="group" aria-label={group.label}>
                  <div className="mb-1 flex items-center justify-between px-1.5 text-[11px] font-semibold tracking-wide text-ink-soft uppercase">
                    <span>{group.label}</span>
                    <span>{group.entities.length}</span>
                  </div>
                  <div className="flex flex-col gap-0.5">
                    {group.entities.map((entity) => {
                      const inNote = noteKeys.has(entityKey(entity));
                      return (
                        <EntityCard
                          key={entityKey(entity)}
                          entity={entity}
                          categoryLabel={group.label}
                          noteCount={noteCount(entity)}
                          inNote={inNote}
                          active={isFilterActive(entity)}
                          onSelect={() => onFilterEntity(entity)}
                          onAdd={inNote ? undefined : () => onAddEntity(linkOf(entity))}
                        />
                      );
                    })}
                  </div>
                </div>
              ))}
            </div>
          )}
        </section>
      </div>

      {pickerOpen && (
        <EntityPicker
          existingEntities={allEntities}
          currentNoteEntities={currentEntities}
          entityCategories={entityCategories}
          entityNoteIds={entityNoteIds}
          onRemoveEntity={onRemoveEntity}
          onClose={() => setPickerOpen(false)}
          onSubmit={(input) => {
            onAddEntity(input);
            setPickerOpen(false);
          }}
          touchLayout={touchLayout}
        />
      )}
      {categoryDialogOpen && (
        <NewCategoryDialog
          touchLayout={touchLayout}
          onClose={() => setCategoryDialogOpen(false)}
          onSubmit={async (name) => {
            try {
              await onCreateCategory(name);
            } finally {
              setCategoryDialogOpen(false);
            }
          }}
        />
      )}
    </div>
  );
}
