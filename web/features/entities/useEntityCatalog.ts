import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { backendClient, entitiesQuery, entityCategoriesQuery, QueryKeys, type BackendClient } from '../../api';
import { collapseWhitespace, createCategoryId, createEntityId, entityKey, sortEntities, sortEntityCategories } from '../records';
import type { Entity, EntityCategory } from '../records';
import { findCatalogEntity as findInList, knownEntities, noteIdsByEntity, normaliseLinkInput, withEntity, withoutEntity, type EntityLinkInput } from './catalogLists';
import { OwnedListSync } from './ownedListSync';

export type { EntityLinkInput } from './catalogLists';

/** What the workspace gives the catalog. */
export interface EntityCatalogOptions {
  /** The storage answers `authenticated` (the raw flag): reads run only then. */
  enabled: boolean;
  /** Entity lists of the loaded list entries (the open stored note's entry overlaid by its live state) and of an open new note. */
  noteEntityLists: readonly { id: string; entities: readonly Entity[] }[];
  /** The open note's entities, or null when no note is open. */
  activeEntities: readonly Entity[] | null;
  /** Replaces the open note's entity list (the workspace marks it dirty; autosave follows). Functional so it never works on a stale list. */
  updateActiveEntities: (update: (current: readonly Entity[]) => Entity[]) => void;
  /** The storage client (the page's shared one unless given). */
  client?: BackendClient;
}

/** The catalog, the categories and the operations that tie entities to the open note. */
export interface EntityCatalog {
  entitiesCatalog: Entity[];
  entityCategories: EntityCategory[];
  allKnownEntities: Entity[];
  entityNoteIds: ReadonlyMap<string, readonly string[]>;
  /** Russian message when a catalog/category write failed twice ("Не удалось сохранить каталог."), else null. */
  catalogError: string | null;
  addEntityLink(input: EntityLinkInput): Entity | null;
  removeEntityLink(entityId: string): void;
  persistEntityInCatalog(entity: Entity): void;
  createEntityCategory(name: string): Promise<EntityCategory | null>;
  findCatalogEntity(input: EntityLinkInput): Entity | undefined;
  /** Drops the catalog and categories (state and cache) on a storage reset. */
  resetEntityState(): void;
}

/** Shown when a catalog or category write failed after its retry. */
export const CATALOG_SAVE_ERROR = 'Не удалось сохранить каталог.';

const russianLower = (text: string) => text.toLocaleLowerCase('ru');

/**
 * The user's entity catalog and categories with the operations that tie
 * entities to the open note. Lists are read only while `enabled`; additions
 * are written whole, one write at a time, and never over a list that was
 * not read successfully (see `OwnedListSync`).
 */
export function useEntityCatalog(options: EntityCatalogOptions): EntityCatalog {
  const { enabled, noteEntityLists, activeEntities, updateActiveEntities, client = backendClient } = options;
  const queryClient = useQueryClient();

  const [entitySync] = useState(
    () =>
      new OwnedListSync<Entity>({
        queryClient,
        queryKey: QueryKeys.backend.entities,
        scopeId: 'backend.entities',
        read: (signal) => client.getEntities(signal),
        write: (list) => client.putEntities(sortEntities(list)),
        keyOf: entityKey,
      }),
  );
  const [categorySync] = useState(
    () =>
      new OwnedListSync<EntityCategory>({
        queryClient,
        queryKey: QueryKeys.backend.entityCategories,
        scopeId: 'backend.entity-categories',
        read: (signal) => client.getEntityCategories(signal),
        write: (list) => client.putEntityCategories(list),
        keyOf: (category) => category.id,
      }),
  );
  entitySync.setEnabled(enabled);
  categorySync.setEnabled(enabled);

  const entitiesRead = useQuery({ ...entitiesQuery(client), enabled });
  const categoriesRead = useQuery({ ...entityCategoriesQuery(client), enabled });
  const entityState = useSyncExternalStore(entitySync.subscribe, entitySync.getState);
  const categoryState = useSyncExternalStore(categorySync.subscribe, categorySync.getState);

  useEffect(() => {
    if (entitiesRead.isSuccess) entitySync.readSucceeded(entitiesRead.dataUpdatedAt);
  }, [entitySync, entitiesRead.isSuccess, entitiesRead.dataUpdatedAt]);
  useEffect(() => {
    if (categoriesRead.isSuccess) categorySync.readSucceeded(categoriesRead.dataUpdatedAt);
  }, [categorySync, categoriesRead.isSuccess, categoriesRead.dataUpdatedAt]);

  const entitiesCatalog = useMemo(
    () => sortEntities([...(entitiesRead.data ?? []), ...entityState.pending]),
    [entitiesRead.data, entityState.pending],
  );
  const entityCategories = useMemo(() => {
    const stored = categoriesRead.data ?? [];
    const ids = new Set(stored.map((category) => category.id));
    return sortEntityCategories([...stored, ...categoryState.pending.filter((category) => !ids.has(category.id))]);
  }, [categoriesRead.data, categoryState.pending]);
  const allKnownEntities = useMemo(() => knownEntities(entitiesCatalog, noteEntityLists), [entitiesCatalog, noteEntityLists]);
  const entityNoteIds = useMemo(() => noteIdsByEntity(noteEntityLists), [noteEntityLists]);

  const hasActiveNote = activeEntities !== null;
  const live = useRef({ hasActiveNote, updateActiveEntities });
  live.current = { hasActiveNote, updateActiveEntities };

  const findCatalogEntity = useCallback(
    (input: EntityLinkInput) => findInList(sortEntities(entitySync.current()), input),
    [entitySync],
  );

  const persistEntityInCatalog = useCallback(
    (entity: Entity) => {
      void entitySync.add(entity);
    },
    [entitySync],
  );

  const addEntityLink = useCallback(
    (raw: EntityLinkInput): Entity | null => {
      const input = normaliseLinkInput(raw);
      if (input === null) return null;
      let entity = findCatalogEntity(input);
      if (entity === undefined) {
        const id = input.type === 'note' && input.id !== undefined ? input.id : createEntityId();
        entity = { id, name: input.name, type: input.type, ...(input.categoryId !== undefined ? { categoryId: input.categoryId } : {}) };
        if (entity.type !== 'note') persistEntityInCatalog(entity);
      }
      const linked = entity;
      if (live.current.hasActiveNote) live.current.updateActiveEntities((current) => withEntity(current, linked));
      return linked;
    },
    [findCatalogEntity, persistEntityInCatalog],
  );

  const removeEntityLink = useCallback((entityId: string) => {
    if (live.current.hasActiveNote) live.current.updateActiveEntities((current) => withoutEntity(current, entityId));
  }, []);

  const createEntityCategory = useCallback(
    async (rawName: string): Promise<EntityCategory | null> => {
      const name = collapseWhitespace(rawName);
      if (name === '') return null;
      const existing = categorySync.current().find((category) => russianLower(category.name) === russianLower(name));
      if (existing) return existing;
      const created: EntityCategory = { id: createCategoryId(), name, type: 'other', isDefault: false };
      const stored = await categorySync.add(created);
      return stored?.find((category) => category.id === created.id) ?? created;
    },
    [categorySync],
  );

  const resetEntityState = useCallback(() => {
    entitySync.reset();
    categorySync.reset();
    queryClient.removeQueries({ queryKey: QueryKeys.backend.entities, exact: true });
    queryClient.removeQueries({ queryKey: QueryKeys.backend.entityCategories, exact: true });
  }, [entitySync, categorySync, queryClient]);

  const catalogError = entityState.failed || categoryState.failed ? CATALOG_SAVE_ERROR : null;

  return useMemo<EntityCatalog>(
    () => ({
      entitiesCatalog,
      entityCategories,
      allKnownEntities,
      entityNoteIds,
      catalogError,
      addEntityLink,
      removeEntityLink,
      persistEntityInCatalog,
      createEntityCategory,
      findCatalogEntity,
      resetEntityState,
    }),
    [
      entitiesCatalog,
      entityCategories,
      allKnownEntities,
      entityNoteIds,
      catalogError,
      addEntityLink,
      removeEntityLink,
      persistEntityInCatalog,
      createEntityCategory,
      findCatalogEntity,
      resetEntityState,
    ],
  );
}
