import type { Entity, EntityCategory } from '../records';
import { groupEntitiesByCategory, resolveEntityCategoryId, topBooks } from './entityGroups';
import { matchesEntitySearch } from './entitySearch';
import { defaultCreateCategoryId, pickerSuggestions } from './pickerSuggestions';

const e = (name: string, type: Entity['type'], categoryId?: string, id = `${type}-${name}`): Entity => ({
  id,
  name,
  type,
  ...(categoryId ? { categoryId } : {}),
});

const categories: EntityCategory[] = [
  { id: 'category-1-aa', name: 'места', type: 'other', isDefault: false },
  { id: 'people', name: 'Люди рядом', type: 'person', isDefault: true },
  { id: 'projects', name: 'Проекты', type: 'project', isDefault: true },
];

test.each([
  ['', e('Анна', 'person'), true],
  ['  АН ', e('Анна', 'person'), true],
  ['кни', e('Дюна', 'book'), true],
  ['люд', e('Анна', 'person'), true],
  ['category-1', e('Парк', 'other', 'category-1-aa'), true],
  ['категор', e('Парк', 'other'), false],
])('search %j in %o -> %s', (query, entity, expected) => {
  expect(matchesEntitySearch(entity, query)).toBe(expected);
});

test.each([
  ['its own existing category', e('Kov', 'project', 'projects'), 'projects'],
  ['an unknown category falls back to the first of its type', e('Анна', 'person', 'gone'), 'people'],
  ['a note has no category of its type', e('Дневник', 'note'), undefined],
  ['a type without a category', e('Дюна', 'book'), undefined],
])('category resolution: %s', (_case, entity, expected) => {
  expect(resolveEntityCategoryId(entity, categories)).toBe(expected);
});

test('groups: presets first then by name, then type groups in type order, names sorted, empty groups dropped', () => {
  const entities = [e('Парк', 'other', 'category-1-aa'), e('Борис', 'person'), e('Анна', 'person'), e('Дневник', 'note'), e('Дюна', 'book'), e('Азбука', 'book')];
  expect(groupEntitiesByCategory(entities, categories).map((group) => [group.key, group.type, group.label, group.entities.map((x) => x.name)])).toEqual([
    ['people', 'person', 'Люди рядом', ['Анна', 'Борис']],
    ['category-1-aa', 'other', 'места', ['Парк']],
    ['book', 'book', 'Книги', ['Азбука', 'Дюна']],
    ['note', 'note', 'Заметки', ['Дневник']],
  ]);
});

test('books block: most noted first, then by name, five at most', () => {
  const counts: Record<string, number> = { Г: 3, Б: 1, В: 1 };
  const books = ['А', 'Б', 'В', 'Г', 'Д', 'Е'].map((name) => e(name, 'book'));
  expect(topBooks([...books, e('Ж', 'person')], (entity) => counts[entity.name] ?? 0).map((x) => x.name)).toEqual(['Г', 'Б', 'В', 'А', 'Д']);
});

describe('picker suggestions', () => {
  const noteCount = (entity: Entity) => (entity.name === 'Котёнок' ? 5 : entity.name === 'Скот' ? 2 : 0);
  const existing = [e('Котлета', 'other'), e('Котёнок', 'other'), e('Скот', 'other'), e('Кот', 'person'), e('Собака', 'other')];
  const run = (query: string, currentNoteEntities: Entity[] = [], list = existing) =>
    pickerSuggestions({ query, existingEntities: list, currentNoteEntities, excludeCurrentNoteEntities: true, noteCount });

  test.each([
    ['кот', ['Кот', 'Котёнок', 'Котлета', 'Скот'], 'Кот', false],
    ['  КОТ  ', ['Кот', 'Котёнок', 'Котлета', 'Скот'], 'Кот', false],
    ['Кот ', ['Кот', 'Котёнок', 'Котлета', 'Скот'], 'Кот', false],
    ['от', ['Котёнок', 'Скот', 'Кот', 'Котлета'], undefined, true],
    ['', ['Котёнок', 'Скот', 'Кот', 'Котлета', 'Собака'], undefined, false],
  ])('%j ranks %j (exact %s, create %s)', (query, names, exact, canCreate) => {
    const result = run(query);
    expect(result.suggestions.map((x) => x.name)).toEqual(names);
    expect(result.exactMatch?.name).toBe(exact);
    expect(result.canCreate).toBe(canCreate);
  });

  test('an entity already in the note is left out, so its exact name offers creating', () => {
    const result = run('кот', [e('КОТ', 'person', undefined, 'other-id')]);
    expect(result.suggestions.map((x) => x.name)).toEqual(['Котёнок', 'Котлета', 'Скот']);
    expect(result).toMatchObject({ exactMatch: undefined, canCreate: true, name: 'кот' });
  });

  test('nine matches give eight, the exact match first', () => {
    const many = [...Array.from({ length: 8 }, (_, index) => e(`Ряд ${index}`, 'other')), e('ряд', 'book')];
    const result = run('Ряд', [], many);
    expect(result.suggestions).toHaveLength(8);
    expect(result.suggestions[0]!.name).toBe('ряд');
  });
});

test.each([
  ['projects when present', categories, 'projects'],
  ['else the first', categories.slice(0, 2), 'category-1-aa'],
  ['else none', [], undefined],
])('the new entity category starts at %s', (_case, list, expected) => {
  expect(defaultCreateCategoryId(list)).toBe(expected);
});
