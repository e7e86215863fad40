import { cardTime, groupSummary, groupTimeline } from './timeline';
import { swipeBegins, swipeOffset, swipeStaysOpen } from './swipe';
import { draftMatchesSearch } from './NotesList';

const at = (local: string) => new Date(local).toISOString();
const now = new Date('2025-06-11T15:00:00');
const mood = { value: 50, label: 'ok' as const, currentActivities: [], plannedActivities: [], recordedAt: '' };

describe('grouping by day', () => {
  test('"Сегодня", "Вчера", then weekday, day and the Russian short month, in list order', () => {
    const entries = [
      { id: 'a', updatedAt: at('2025-06-11T09:00:00') },
      { id: 'b', updatedAt: at('2025-06-10T23:59:00') },
      { id: 'c', updatedAt: at('2025-06-10T00:01:00') },
      { id: 'd', updatedAt: at('2025-06-03T10:00:00') },
      { id: 'e', updatedAt: at('2025-05-01T10:00:00') },
    ];
    const groups = groupTimeline(entries, 'day', now);
    expect(groups.map((group) => [group.title, group.entries.map((entry) => entry.id).join('')])).toEqual([
      ['Сегодня', 'a'],
      ['Вчера', 'bc'],
      ['Вторник, 3 июня', 'd'],
      ['Четверг, 1 мая', 'e'],
    ]);
    expect(groups[0]!.key).toBe('2025-06-11');
  });

  test('an entry stands on its entry date, not on its last save', () => {
    // A November entry edited today stays in November; a note without a date falls back to its save.
    const entries = [
      { id: 'edited', updatedAt: at('2025-06-11T09:00:00'), entryDate: at('2024-11-10T21:00:00') },
      { id: 'plain', updatedAt: at('2025-06-11T08:00:00') },
    ];
    const groups = groupTimeline(entries, 'day', now);
    expect(groups.map((group) => [group.key, group.entries.map((entry) => entry.id).join('')])).toEqual([
      ['2024-11-10', 'edited'],
      ['2025-06-11', 'plain'],
    ]);
  });

  test('"Сегодня" follows the clock', () => {
    const entries = [{ updatedAt: at('2025-06-11T09:00:00') }];
    expect(groupTimeline(entries, 'day', new Date('2025-06-12T00:00:01'))[0]!.title).toBe('Вчера');
  });
});

describe('grouping by week', () => {
  test.each([
    ['2025-06-04T10:00:00', '2025-W23', 'Неделя 23', '2–8 июня', 'Июнь 2025'],
    ['2025-04-30T10:00:00', '2025-W18', 'Неделя 18', '28 апр. – 4 мая', 'Апрель 2025'],
    ['2025-01-02T10:00:00', '2025-W01', 'Неделя 1', '30 дек. 2024 – 5 янв. 2025', 'Декабрь 2024'],
  ])('%s → %s %s, %s', (date, key, title, subtitle, monthTitle) => {
    const [group] = groupTimeline([{ updatedAt: at(date) }], 'week', now);
    expect(group).toMatchObject({ key, title, subtitle, monthTitle });
  });

  test('consecutive weeks starting in one month share its month key; a week starting in the next gets a new one', () => {
    const groups = groupTimeline(
      [{ updatedAt: at('2025-06-25T10:00:00') }, { updatedAt: at('2025-06-18T10:00:00') }, { updatedAt: at('2025-05-28T10:00:00') }],
      'week',
      now,
    );
    expect(groups.map((group) => group.monthKey)).toEqual(['2025-06', '2025-06', '2025-05']);
  });
});

test('grouping by month: full nominative month with the year, and a summary with moods', () => {
  const groups = groupTimeline(
    [{ updatedAt: at('2025-06-02T10:00:00'), mood }, { updatedAt: at('2025-06-01T10:00:00') }, { updatedAt: at('2025-05-20T10:00:00') }],
    'month',
    now,
  );
  expect(groups.map((group) => [group.key, group.title, group.summary])).toEqual([
    ['2025-06', 'Июнь 2025', '2 заметки · 1 с настроением'],
    ['2025-05', 'Май 2025', '1 заметка'],
  ]);
});

test.each([
  [1, 'заметка'],
  [21, 'заметка'],
  [101, 'заметка'],
  [2, 'заметки'],
  [24, 'заметки'],
  [11, 'заметок'],
  [12, 'заметок'],
  [14, 'заметок'],
  [25, 'заметок'],
  [111, 'заметок'],
])('%i notes → "%s"', (count, noun) => {
  expect(groupSummary(Array.from({ length: count }, () => ({ updatedAt: '' })))).toBe(`${count} ${noun}`);
});

test.each([
  ['2025-06-11T08:05:00', '08:05'],
  ['2025-06-10T23:10:00', '10 июня, 23:10'],
  ['2024-09-01T07:00:00', '1 сент., 07:00'],
])('card time of %s is %s', (local, shown) => {
  expect(cardTime(at(local), now)).toBe(shown);
});

describe('swipe to delete', () => {
  test.each([
    [30, false],
    [40, true],
  ])('a %i px leftward swipe stays open: %s', (travel, open) => {
    expect(swipeBegins(-travel, 0)).toBe(true);
    const offset = swipeOffset(0, -travel);
    expect(swipeStaysOpen(offset)).toBe(open);
  });

  test('a mostly vertical move never starts; offsets stay within the reveal width', () => {
    expect(swipeBegins(-20, 30)).toBe(false);
    expect(swipeBegins(-8, 0)).toBe(false);
    expect(swipeOffset(0, -200)).toBe(76);
    expect(swipeOffset(76, 100)).toBe(0);
  });
});

test('the draft matches a search by its title or entity names', () => {
  const draft = { id: 'd', title: 'Черновик плана', entities: [{ id: 'e', name: 'Проект Кит', type: 'project' as const }] };
  expect(draftMatchesSearch(draft, '')).toBe(true);
  expect(draftMatchesSearch(draft, 'кит')).toBe(true);
  expect(draftMatchesSearch(draft, 'плана')).toBe(true);
  expect(draftMatchesSearch(draft, 'дневник')).toBe(false);
});
