import type { Entity } from '../records';
import { entityTypeLabels, entityTypeSectionLabels } from './entityTypes';

/**
 * Whether an entity matches the catalog search: the query trimmed and
 * lower-cased is found in its name, singular type label, section label and
 * category id joined by spaces; an empty query matches everything.
 */
export function matchesEntitySearch(entity: Pick<Entity, 'name' | 'type' | 'categoryId'>, query: string): boolean {
  const needle = query.trim().toLowerCase();
  if (needle === '') return true;
  const haystack = [entity.name, entityTypeLabels[entity.type], entityTypeSectionLabels[entity.type], entity.categoryId ?? '']
    .join(' ')
    .toLowerCase();
  return haystack.includes(needle);
}
