import { describe, expect, test } from 'vitest';
import {
  collapseWhitespace,
  createCategoryId,
  createEntityId,
  entityKey,
  normaliseEntities,
  sortEntities,
  sortEntityCategories,
  type Entity,
} from './entities';
import { countRu, MARK_FORMS, NOTE_FORMS, pluralRu, THOUGHT_FORMS, WORD_FORMS } from './plural';
import { moodLabelForValue, nearestMoodLevel, normaliseMood, normaliseMoodActivities, normaliseMoodActivityList, sortMoodActivities } from './mood';

const book = (id: string, name: string, categoryId?: string): Entity => ({ id, name, type: 'book', ...(categoryId ? { categoryId } : {}) });

describe('entities', () => {
  test('names differing only in case and whitespace are one entity; the first is kept with its name collapsed', () => {
    const list = normaliseEntities([book('1', '  Война   и мир '), book('2', 'война И МИР'), book('3', ' ')]);
    expect(list).toEqual([{ id: '1', name: 'Война и мир', type: 'book' }]);
    expect(entityKey(list[0]!)).toBe('book:война и мир');
  });

  test('the same name under a category is a different entity; other members are carried along', () => {
    const filed = { ...book('2', 'Война и мир', ' projects '), extra: 1 };
    expect(entityKey(filed)).toBe('projects:война и мир');
    expect(normaliseEntities([book('1', 'Война и мир'), filed])).toHaveLength(2);
    expect(normaliseEntities([filed])[0]).toMatchObject({ extra: 1 });
  });

  test('sortEntities sorts by name in Russian collation', () => {
    expect(sortEntities([book('1', 'Яблоко'), book('2', 'арбуз'), book('3', 'Банан')]).map((e) => e.name)).toEqual(['арбуз', 'Банан', 'Яблоко']);
  });

  test('categories show presets first, then by name ignoring case', () => {
    const sorted = sortEntityCategories([
      { id: 'c', name: 'яхты', type: 'other', isDefault: false },
      { id: 'b', name: 'Авто', type: 'other', isDefault: false },
      { id: 'projects', name: 'Проекты', type: 'project', isDefault: true },
    ]);
    expect(sorted.map((c) => c.id)).toEqual(['projects', 'b', 'c']);
  });

  test('ids and whitespace', () => {
    expect(createEntityId(1700)).toMatch(/^entity-1700-[0-9a-z]{1,5}$/);
    expect(createCategoryId(1700)).toMatch(/^category-1700-[0-9a-z]{1,5}$/);
    expect(collapseWhitespace('\t a \n b  ')).toBe('a b');
  });
});

describe('mood', () => {
  test.each([
    [0, 'awful', 'awful'],
    [12, 'awful', 'awful'],
    [13, 'awful', 'bad'],
    [14, 'awful', 'bad'],
    [15, 'awful', 'bad'],
    [16, 'bad', 'bad'],
    [37, 'bad', 'bad'],
    [38, 'bad', 'ok'],
    [40, 'bad', 'ok'],
    [41, 'ok', 'ok'],
    [62, 'good', 'ok'],
    [63, 'good', 'good'],
    [85, 'good', 'good'],
    [88, 'great', 'great'],
    [100, 'great', 'great'],
  ])('value %i is stored as %s and shown as %s', (value, stored, shown) => {
    expect(moodLabelForValue(value)).toBe(stored);
    expect(nearestMoodLevel(value).label).toBe(shown);
  });

  test('a mood of 14 without label is stored as awful and shown as "Неровно"', () => {
    const mood = normaliseMood({ value: 14 })!;
    expect(mood.label).toBe('awful');
    expect(nearestMoodLevel(mood.value).title).toBe('Неровно');
  });

  test.each([
    [{ value: '50' }],
    [{ value: Number.NaN }],
    [{ value: Infinity }],
    [null],
    [[50]],
    ['50'],
  ])('%o is no mood', (value) => {
    expect(normaliseMood(value)).toBeNull();
  });

  test('a mood is cleaned: value rounded and clamped, known label kept, notes trimmed, activities de-duplicated', () => {
    const mood = normaliseMood({
      value: 101.6,
      label: 'ok',
      currentNote: '  устал ',
      plannedNote: '   ',
      currentActivities: [{ label: ' Спорт ', source: 'preset' }, { label: 'спорт' }, { label: 'Спорт', source: 'custom' }, { label: '' }, 'x'],
      recordedAt: '2024-01-01T00:00:00.000Z',
      extra: true,
    });
    expect(mood).toEqual({
      value: 100,
      label: 'ok',
      currentNote: 'устал',
      currentActivities: [{ label: 'Спорт', source: 'preset' }, { label: 'Спорт', source: 'custom' }],
      plannedActivities: [],
      recordedAt: '2024-01-01T00:00:00.000Z',
    });
    expect(normaliseMood({ value: -3 })!.value).toBe(0);
    expect(normaliseMood({ value: 50 })!.recordedAt).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/);
    expect(normaliseMoodActivities('nope')).toEqual([]);
  });

  test('an activity list of strings gives custom current activities with no usage', () => {
    expect(normaliseMoodActivityList({ activities: [' Чтение ', '', { label: 'Бег', usageCount: 'x' }] })).toEqual([
      { label: 'Чтение', source: 'custom', kind: 'current', usageCount: 0 },
      { label: 'Бег', source: 'custom', kind: 'current', usageCount: 0 },
    ]);
  });

  test('the kept list drops repeats of kind and label and orders by usage, then label', () => {
    const sorted = sortMoodActivities([
      { label: 'Работа', source: 'preset', kind: 'current', usageCount: 1 },
      { label: 'работа', source: 'custom', kind: 'current', usageCount: 9 },
      { label: 'Работа', source: 'preset', kind: 'planned', usageCount: 1 },
      { label: 'Бег', source: 'custom', kind: 'current', usageCount: 1 },
      { label: 'Ёга', source: 'custom', kind: 'current', usageCount: 3 },
    ]);
    expect(sorted.map((a) => `${a.kind}:${a.label}`)).toEqual(['current:Ёга', 'current:Бег', 'current:Работа', 'planned:Работа']);
  });
});

describe('pluralRu', () => {
  test.each([
    [1, 'заметка'], [21, 'заметка'], [101, 'заметка'],
    [2, 'заметки'], [4, 'заметки'], [22, 'заметки'], [104, 'заметки'],
    [0, 'заметок'], [5, 'заметок'], [11, 'заметок'], [12, 'заметок'], [14, 'заметок'], [111, 'заметок'], [112, 'заметок'],
  ])('%i → %s', (count, form) => {
    expect(pluralRu(count, 'заметка', 'заметки', 'заметок')).toBe(form);
  });
});

describe('countRu', () => {
  test.each([
    [1, NOTE_FORMS, undefined, '1 заметка'],
    [2, NOTE_FORMS, undefined, '2 заметки'],
    [33, WORD_FORMS, undefined, '33 слова'],
    [0, NOTE_FORMS, undefined, '0 заметок'],
    [9, MARK_FORMS, undefined, '9 отметок'],
    [1, THOUGHT_FORMS, undefined, '1 мысль'],
    [1.5, NOTE_FORMS, '1,5', '1,5 заметки'],
    [12345, WORD_FORMS, '12 345', '12 345 слов'],
  ] as const)('%s with %j → %s', (count, forms, shown, text) => {
    expect(countRu(count, forms, shown)).toBe(text);
  });
});
