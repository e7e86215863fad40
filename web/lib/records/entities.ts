/** What an entity is about. */
export type EntityType = 'book' | 'project' | 'person' | 'note' | 'other';

/** The entity types, in the order views list them. */
export const ENTITY_TYPES: readonly EntityType[] = ['book', 'project', 'person', 'note', 'other'];

/** One entity of a note or of the catalog; other members that arrive with it are carried along. */
export interface Entity {
  id: string;
  name: string;
  type: EntityType;
  categoryId?: string;
  [member: string]: unknown;
}

/** One category of the catalog; never of type `note`. */
export interface EntityCategory {
  id: string;
  name: string;
  type: Exclude<EntityType, 'note'>;
  isDefault: boolean;
}

/** What a view asks to tie to the open note: an existing entity (with its id) or a new one. */
export interface EntityLinkInput {
  name: string;
  type: EntityType;
  id?: string;
  categoryId?: string;
}

const russianBase = new Intl.Collator('ru', { sensitivity: 'base' });
const russian = new Intl.Collator('ru');

/** The text trimmed, with every inner run of whitespace made one space. */
export function collapseWhitespace(text: string): string {
  return text.trim().replace(/\s+/g, ' ');
}

/** The identity of an entity: category id (or type), a colon and the collapsed lower-cased name. */
export function entityKey(entity: Pick<Entity, 'name' | 'type' | 'categoryId'>): string {
  const category = typeof entity.categoryId === 'string' ? entity.categoryId.trim() : '';
  return `${category !== '' ? category : entity.type}:${collapseWhitespace(String(entity.name ?? '')).toLowerCase()}`;
}

/** The entities with names collapsed, blank names dropped and the first of each key kept, in order. */
export function normaliseEntities(entities: readonly Entity[]): Entity[] {
  const seen = new Set<string>();
  const result: Entity[] = [];
  for (const entity of entities) {
    const name = collapseWhitespace(String(entity.name ?? ''));
    if (name === '') continue;
    const normalised = { ...entity, name };
    const key = entityKey(normalised);
    if (seen.has(key)) continue;
    seen.add(key);
    result.push(normalised);
  }
  return result;
}

/** `normaliseEntities`, sorted by name in Russian collation. */
export function sortEntities(entities: readonly Entity[]): Entity[] {
  return normaliseEntities(entities).sort((a, b) => russian.compare(a.name, b.name));
}

const CATEGORY_TYPES = new Set(['book', 'project', 'person', 'other']);

/**
 * The service's category list read leniently: entries need a non-empty id and
 * name; an unknown or `note` type becomes `other`; `isDefault` only when
 * exactly true; later entries with a repeated id are dropped.
 */
export function normaliseEntityCategories(value: unknown): EntityCategory[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const result: EntityCategory[] = [];
  for (const entry of value) {
    if (typeof entry !== 'object' || entry === null) continue;
    const record = entry as Record<string, unknown>;
    const id = typeof record.id === 'string' ? record.id.trim() : '';
    const name = typeof record.name === 'string' ? record.name.trim() : '';
    if (id === '' || name === '' || seen.has(id)) continue;
    seen.add(id);
    const type = typeof record.type === 'string' && CATEGORY_TYPES.has(record.type) ? (record.type as EntityCategory['type']) : 'other';
    result.push({ id, name, type, isDefault: record.isDefault === true });
  }
  return result;
}

/** Categories as shown: presets first, then by name in Russian collation ignoring case and accents. */
export function sortEntityCategories(categories: readonly EntityCategory[]): EntityCategory[] {
  return [...categories].sort((a, b) => Number(b.isDefault) - Number(a.isDefault) || russianBase.compare(a.name, b.name));
}

function randomSuffix(): string {
  return Math.random().toString(36).slice(2, 7);
}

/** A new catalog entity id: `entity-`, the time in milliseconds, `-` and up to five base-36 characters. */
export function createEntityId(now: number = Date.now()): string {
  return `entity-${now}-${randomSuffix()}`;
}

/** A new user category id, formed like entity ids. */
export function createCategoryId(now: number = Date.now()): string {
  return `category-${now}-${randomSuffix()}`;
}
