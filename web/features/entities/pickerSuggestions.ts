import { collapseWhitespace, entityKey } from '../records';
import type { Entity, EntityCategory } from '../records';

/** Suggestions the picker shows at most. */
export const PICKER_SUGGESTION_LIMIT = 8;

/** What the picker offers for a query. */
export interface PickerSuggestions {
  /** The query collapsed, in its typed case. */
  name: string;
  suggestions: Entity[];
  /** The first suggestion whose lower-cased name equals the query. */
  exactMatch: Entity | undefined;
  /** Creating a new entity is offered: a query without an exact match. */
  canCreate: boolean;
}

export interface PickerSuggestionInput {
  query: string;
  existingEntities: readonly Entity[];
  currentNoteEntities: readonly Entity[];
  excludeCurrentNoteEntities: boolean;
  noteCount: (entity: Entity) => number;
}

const russian = new Intl.Collator('ru');

/**
 * The picker's ranking: candidates whose lower-cased name contains the
 * query (less the note's own entities when excluded), ranked exact 3,
 * prefix 1, else 0, then by note count, then by name; the first eight.
 */
export function pickerSuggestions({
  query,
  existingEntities,
  currentNoteEntities,
  excludeCurrentNoteEntities,
  noteCount,
}: PickerSuggestionInput): PickerSuggestions {
  const name = collapseWhitespace(query);
  const q = name.toLowerCase();
  const inNote = new Set(currentNoteEntities.map(entityKey));
  const rank = (entity: Entity) => {
    if (q === '') return 0;
    const lower = entity.name.toLowerCase();
    return (lower === q ? 2 : 0) + (lower.startsWith(q) ? 1 : 0);
  };
  const suggestions = existingEntities
    .filter((entity) => !(excludeCurrentNoteEntities && inNote.has(entityKey(entity))))
    .filter((entity) => q === '' || entity.name.toLowerCase().includes(q))
    .map((entity) => ({ entity, rank: rank(entity), count: noteCount(entity) }))
    .sort((a, b) => b.rank - a.rank || b.count - a.count || russian.compare(a.entity.name, b.entity.name))
    .slice(0, PICKER_SUGGESTION_LIMIT)
    .map(({ entity }) => entity);
  const exactMatch = q === '' ? undefined : suggestions.find((entity) => entity.name.toLowerCase() === q);
  return { name, suggestions, exactMatch, canCreate: q !== '' && exactMatch === undefined };
}

/** The category a new entity starts in: `projects` when present, else the first, else none. */
export function defaultCreateCategoryId(categories: readonly EntityCategory[]): string | undefined {
  return categories.find((category) => category.id === 'projects')?.id ?? categories[0]?.id;
}
