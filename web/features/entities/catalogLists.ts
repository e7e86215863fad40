import { collapseWhitespace, entityKey, normaliseEntities, sortEntities } from '../records';
import type { Entity, EntityLinkInput } from '../records';

export type { EntityLinkInput };

/** The link input with its name collapsed and a blank category dropped; null when the name is blank. */
export function normaliseLinkInput(input: EntityLinkInput): EntityLinkInput | null {
  const name = collapseWhitespace(input.name);
  if (name === '') return null;
  const categoryId = input.categoryId?.trim() ?? '';
  const result: EntityLinkInput = { name, type: input.type };
  if (input.id !== undefined) result.id = input.id;
  if (categoryId !== '') result.categoryId = categoryId;
  return result;
}

/** The catalog entity with the input's id, else the first with the input's key. */
export function findCatalogEntity(catalog: readonly Entity[], input: EntityLinkInput): Entity | undefined {
  const normalised = normaliseLinkInput(input);
  if (input.id !== undefined) {
    const byId = catalog.find((entity) => entity.id === input.id);
    if (byId) return byId;
  }
  if (normalised === null) return undefined;
  const key = entityKey(normalised);
  return catalog.find((entity) => entityKey(entity) === key);
}

/** The catalog sorted, then the entities of every listed note, each key once. */
export function knownEntities(catalog: readonly Entity[], noteLists: readonly { entities: readonly Entity[] }[]): Entity[] {
  return normaliseEntities([...sortEntities(catalog), ...noteLists.flatMap((list) => sortEntities(list.entities))]);
}

/** For each entity key, the ids of the notes whose lists hold it, each id once. */
export function noteIdsByEntity(noteLists: readonly { id: string; entities: readonly Entity[] }[]): Map<string, string[]> {
  const result = new Map<string, string[]>();
  for (const list of noteLists) {
    for (const entity of list.entities) {
      const key = entityKey(entity);
      const ids = result.get(key);
      if (ids === undefined) result.set(key, [list.id]);
      else if (!ids.includes(list.id)) ids.push(list.id);
    }
  }
  return result;
}

/** The note's list with the entity added (sorted), or the same list when its key is already there. */
export function withEntity(list: readonly Entity[], entity: Entity): Entity[] {
  const key = entityKey(entity);
  if (list.some((item) => entityKey(item) === key)) return [...list];
  return sortEntities([...list, entity]);
}

/** The note's list without every entity sharing the key of the entity with this id; unchanged when the id is absent. */
export function withoutEntity(list: readonly Entity[], entityId: string): Entity[] {
  const target = list.find((entity) => entity.id === entityId);
  if (target === undefined) return [...list];
  const key = entityKey(target);
  return list.filter((entity) => entityKey(entity) !== key);
}
