import { entityKey, type Entity } from '../records';
import type { SuggestedEntity } from './types';

/** The key of a suggested entity: it has no category, so type and name. */
export function suggestedEntityKey(entity: SuggestedEntity): string {
  return entityKey({ name: entity.name, type: entity.type });
}

/**
 * The suggested entities still worth offering, in order: none whose key the
 * note already holds or the panel has handled (accepted or hidden), each key once.
 */
export function visibleSuggestedEntities(
  suggested: readonly SuggestedEntity[],
  noteEntities: readonly Entity[],
  handledKeys: ReadonlySet<string>,
): SuggestedEntity[] {
  const taken = new Set(noteEntities.map((entity) => entityKey(entity)));
  for (const key of handledKeys) taken.add(key);
  const result: SuggestedEntity[] = [];
  for (const entity of suggested) {
    const key = suggestedEntityKey(entity);
    if (taken.has(key)) continue;
    taken.add(key);
    result.push(entity);
  }
  return result;
}
