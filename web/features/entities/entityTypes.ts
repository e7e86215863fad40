import type { EntityType } from '../records';
import { countRu, NOTE_FORMS, THOUGHT_FORMS } from '../../lib/records';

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

/** A note count in whole words: thoughts on a book ("2 мысли"), notes for the rest ("1 заметка"). */
export function noteCountText(type: EntityType, count: number): string {
  return countRu(count, type === 'book' ? THOUGHT_FORMS : NOTE_FORMS);
}
