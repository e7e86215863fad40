import type { EntityType } from '../records';

/** The glyph drawn for each entity type. */
export const entityTypeGlyphs: Readonly<Record<EntityType, string>> = {
  book: '📚',
  project: '🚀',
  person: '👤',
  note: '📝',
  other: '🟡',
};

/** The singular name of each entity type. */
export const entityTypeLabels: Readonly<Record<EntityType, string>> = {
  book: 'Книга',
  project: 'Проект',
  person: 'Человек',
  note: 'Заметка',
  other: 'Другое',
};

/** The heading of each entity type's group in lists. */
export const entityTypeSectionLabels: Readonly<Record<EntityType, string>> = {
  book: 'Книги',
  project: 'Проекты',
  person: 'Люди',
  note: 'Заметки',
  other: 'Другое',
};

/** The short word after a note count: thoughts on a book, notes for the rest. */
export function noteCountUnit(type: EntityType): string {
  return type === 'book' ? 'мысл.' : 'замет.';
}
