import { ENTITY_TYPES, sortEntityCategories } from '../records';
import type { Entity, EntityCategory, EntityType } from '../records';
import { entityTypeSectionLabels } from './entityTypes';

/** One group of the catalog: a category's entities, or a type's entities that no category took. */
export interface EntityGroup {
  key: string;
  type: EntityType;
  label: string;
  entities: Entity[];
}

const russian = new Intl.Collator('ru');

function byName(entities: readonly Entity[]): Entity[] {
  return [...entities].sort((a, b) => russian.compare(a.name, b.name));
}

/**
 * The category an entity is filed under: its own category when that exists,
 * else the first category (in the given order) of its type, else none.
 */
export function resolveEntityCategoryId(entity: Pick<Entity, 'type' | 'categoryId'>, categories: readonly EntityCategory[]): string | undefined {
  if (entity.categoryId !== undefined && categories.some((category) => category.id === entity.categoryId)) return entity.categoryId;
  return categories.find((category) => category.type === entity.type)?.id;
}

/** One group per entity type (book, project, person, note, other) under its section label, names sorted, empty groups dropped. */
export function groupEntitiesByType(entities: readonly Entity[]): EntityGroup[] {
  return ENTITY_TYPES.map((type) => ({
    key: type,
    type,
    label: entityTypeSectionLabels[type],
    entities: byName(entities.filter((entity) => entity.type === type)),
  })).filter((group) => group.entities.length > 0);
}

/**
 * The catalog's groups: one per category that files some entity (presets
 * first, then by name), then the type groups of the entities no category took.
 */
export function groupEntitiesByCategory(entities: readonly Entity[], categories: readonly EntityCategory[]): EntityGroup[] {
  const ordered = sortEntityCategories(categories);
  const filed = new Set<Entity>();
  const groups: EntityGroup[] = [];
  for (const category of ordered) {
    const members = entities.filter((entity) => resolveEntityCategoryId(entity, ordered) === category.id);
    if (members.length === 0) continue;
    members.forEach((entity) => filed.add(entity));
    groups.push({ key: category.id, type: category.type, label: category.name, entities: byName(members) });
  }
  return [...groups, ...groupEntitiesByType(entities.filter((entity) => !filed.has(entity)))];
}

/** The books among the entities, most noted first, then by name; at most `limit`. */
export function topBooks(entities: readonly Entity[], noteCount: (entity: Entity) => number, limit = 5): Entity[] {
  return entities
    .filter((entity) => entity.type === 'book')
    .sort((a, b) => noteCount(b) - noteCount(a) || russian.compare(a.name, b.name))
    .slice(0, limit);
}
