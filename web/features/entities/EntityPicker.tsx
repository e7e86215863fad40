import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { Button } from '../../editor-ui/controls';
import { Badge, cx, ModalSheet } from '../../ui';
import { entityKey } from '../records';
import type { Entity, EntityCategory } from '../records';
import type { EntityLinkInput } from './catalogLists';
import { EntityChip } from './EntityChip';
import { entityTypeGlyphs, entityTypeLabels } from './entityTypes';
import { defaultCreateCategoryId, pickerSuggestions } from './pickerSuggestions';

export interface EntityPickerProps {
  readonly existingEntities: readonly Entity[];
  readonly currentNoteEntities: readonly Entity[];
  readonly entityCategories: readonly EntityCategory[];
  readonly entityNoteIds: ReadonlyMap<string, readonly string[]>;
  readonly excludeCurrentNoteEntities?: boolean;
  readonly onRemoveEntity?: (entityId: string) => void;
  readonly onClose: () => void;
  readonly onSubmit: (input: EntityLinkInput) => void;
  readonly touchLayout?: boolean;
}

function linkOf(entity: Entity): EntityLinkInput {
  return { id: entity.id, name: entity.name, type: entity.type, ...(entity.categoryId !== undefined ? { categoryId: entity.categoryId } : {}) };
}

/**
 * The "Сущность для заметки" dialog: finds an entity by name (ranked, at most
 * eight) or creates one in a chosen category, and passes it to `onSubmit`,
 * then closes. Its field takes focus on open; Enter submits when allowed.
 */
export function EntityPicker({
  existingEntities,
  currentNoteEntities,
  entityCategories,
  entityNoteIds,
  excludeCurrentNoteEntities = true,
  onRemoveEntity,
  onClose,
  onSubmit,
  touchLayout = false,
}: EntityPickerProps) {
  const titleId = useId();
  const inputRef = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState('');
  const [selectedKey, setSelectedKey] = useState<string | null>(null);
  const [categoryChoice, setCategoryChoice] = useState<string | undefined>(() => defaultCreateCategoryId(entityCategories));

  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  useEffect(() => {
    if (categoryChoice === undefined || !entityCategories.some((category) => category.id === categoryChoice)) {
      setCategoryChoice(defaultCreateCategoryId(entityCategories));
    }
  }, [entityCategories, categoryChoice]);

  const noteCount = (entity: Entity) => entityNoteIds.get(entityKey(entity))?.length ?? 0;
  const { name, suggestions, exactMatch, canCreate } = useMemo(
    () =>
      pickerSuggestions({
        query,
        existingEntities,
        currentNoteEntities,
        excludeCurrentNoteEntities,
        noteCount: (entity) => entityNoteIds.get(entityKey(entity))?.length ?? 0,
      }),
    [query, existingEntities, currentNoteEntities, excludeCurrentNoteEntities, entityNoteIds],
  );
  const selected = selectedKey === null ? undefined : suggestions.find((entity) => entityKey(entity) === selectedKey);
  const chosenCategory = entityCategories.find((category) => category.id === categoryChoice) ?? entityCategories[0];
  const canSubmit = selected !== undefined || exactMatch !== undefined || canCreate;
  const linksExisting = selected !== undefined || exactMatch !== undefined;

  const submit = () => {
    if (!canSubmit) return;
    const existing = selected ?? exactMatch;
    if (existing !== undefined) onSubmit(linkOf(existing));
    else onSubmit({ name, type: chosenCategory?.type ?? 'other', ...(chosenCategory ? { categoryId: chosenCategory.id } : {}) });
    onClose();
  };

  const header = (
    <div className="flex items-start justify-between gap-3 px-5 pt-5 pb-3">
      <div>
        <h2 id={titleId} className="font-display text-lg font-semibold text-ink-strong">
          Сущность для заметки
        </h2>
        <p className="mt-1 text-sm text-ink-soft">Найдите существующую сущность или сразу создайте новую.</p>
      </div>
      <Button size="icon" aria-label="Закрыть" title="Закрыть" onClick={onClose}>
        ✕
      </Button>
    </div>
  );

  const body = (
    <div className="flex flex-col gap-4 px-5 py-2">
      <div>
        <input
          ref={inputRef}
          value={query}
          placeholder="Например: Гарри Поттер, KOV, Анна"
          aria-label="Сущность"
          className="kov-field"
          onChange={(event) => {
            setQuery(event.target.value);
            setSelectedKey(null);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              submit();
            }
          }}
        />
        <p className="mt-1.5 text-[11px] text-ink-soft">
          <kbd className="font-mono">Enter</kbd> добавит выбранную сущность или создаст новую.
        </p>
      </div>

      {currentNoteEntities.length > 0 && (
        <section aria-label="Уже в заметке" className="kov-entity-section">
          <div className="flex items-center justify-between gap-2">
            <h3 className="text-sm font-semibold text-ink-strong">Уже в заметке</h3>
            <span className="text-xs font-semibold text-ink-soft">{currentNoteEntities.length}</span>
          </div>
          <p className="mt-0.5 text-xs text-ink-soft">
            {onRemoveEntity ? 'Здесь можно быстро убрать лишние привязки.' : 'Эти сущности уже привязаны к текущей заметке.'}
          </p>
          <div className="mt-2 flex flex-wrap gap-1.5">
            {currentNoteEntities.map((entity) => (
              <EntityChip key={entity.id} entity={entity} onRemove={onRemoveEntity ? () => onRemoveEntity(entity.id) : undefined} />
            ))}
          </div>
        </section>
      )}

      {suggestions.length > 0 && (
        <section aria-label="Подходящие сущности">
          <h3 className="mb-1.5 text-sm font-semibold text-ink-strong">Подходящие сущности</h3>
          <ul className={cx('flex flex-col gap-1', !touchLayout && 'max-h-56 overflow-y-auto')}>
            {suggestions.map((entity) => {
              const key = entityKey(entity);
              const isSelected = key === selectedKey;
              const count = noteCount(entity);
              return (
                <li key={key}>
                  <button
                    type="button"
                    aria-pressed={isSelected}
                    className={cx('kov-entity-suggestion', isSelected && 'kov-entity-suggestion-selected')}
                    onClick={() => {
                      setSelectedKey(key);
                      setQuery(entity.name);
                    }}
                  >
                    <span aria-hidden="true">{entityTypeGlyphs[entity.type]}</span>
                    <span className="min-w-0 flex-1 truncate text-left font-semibold text-ink-strong">{entity.name}</span>
                    <span className="text-[11px] text-ink-soft">{entityTypeLabels[entity.type]}</span>
                    {count > 0 && <Badge>{count}</Badge>}
                    {isSelected && <span aria-hidden="true">✓</span>}
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      )}

      {canCreate && (
        <section aria-label="Новая сущность" className="kov-entity-section">
          <div className="flex items-start justify-between gap-2">
            <h3 className="min-w-0 text-sm font-semibold break-words text-ink-strong">{`Создать «${name}»`}</h3>
            <Badge variant="blue">Новая</Badge>
          </div>
          <p className="mt-0.5 text-xs text-ink-soft">Сущность сразу добавится к текущей заметке и появится в фильтрах.</p>
          {entityCategories.length > 0 ? (
            <div className="mt-2 flex flex-wrap gap-1.5">
              {entityCategories.map((category) => {
                const chosen = category.id === chosenCategory?.id;
                return (
                  <button
                    key={category.id}
                    type="button"
                    aria-pressed={chosen}
                    className={cx('kov-entity-chip kov-entity-chip-main', chosen && 'kov-entity-chip-active')}
                    onClick={() => {
                      setCategoryChoice(category.id);
                      setSelectedKey(null);
                    }}
                  >
                    <span aria-hidden="true">{entityTypeGlyphs[category.type]}</span>
                    {category.name}
                  </button>
                );
              })}
            </div>
          ) : (
            <p className="mt-2 text-xs text-ink-soft">Категории загрузятся после подключения к хранилищу.</p>
          )}
        </section>
      )}
    </div>
  );

  const footer = (
    <div className="flex justify-end gap-2 px-5 pt-3 pb-5">
      <Button variant="outline" onClick={onClose}>
        Отмена
      </Button>
      <Button variant="default" disabled={!canSubmit} onClick={submit}>
        {linksExisting ? 'Добавить в заметку' : 'Создать и добавить'}
      </Button>
    </div>
  );

  return (
    <ModalSheet
      touchLayout={touchLayout}
      onClose={onClose}
      desktopAlign="bottom-until-sm"
      ariaLabelledBy={titleId}
      header={header}
      body={body}
      footer={footer}
    />
  );
}
