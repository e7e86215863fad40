import { moodLabelForValue, nearestMoodLevel, normaliseMood, type MoodActivity } from '../records';
import { currentActivityPresets, moodActivityOptions, toggleActivity } from './activityOptions';
import { SwipeGesture } from './swipeGesture';
import { buildMoodEntry, initialTrackerState, moodTrackerReducer } from './trackerState';

const stored = (label: string, usageCount: number, kind: MoodActivity['kind'] = 'current', source: MoodActivity['source'] = 'custom'): MoodActivity => ({
  label,
  usageCount,
  kind,
  source,
});

test.each([
  [0, 'awful', 'Тяжело'],
  [12, 'awful', 'Тяжело'],
  [14, 'awful', 'Неровно'],
  [15, 'awful', 'Неровно'],
  [16, 'bad', 'Неровно'],
  [37, 'bad', 'Неровно'],
  [40, 'bad', 'Ровно'],
  [50, 'ok', 'Ровно'],
  [61, 'good', 'Ровно'],
  [63, 'good', 'Светло'],
  [87, 'great', 'Светло'],
  [88, 'great', 'На подъёме'],
])('value %i is stored as %s and shown as %s', (value, stored, shown) => {
  expect(moodLabelForValue(value)).toBe(stored);
  expect(nearestMoodLevel(value).title).toBe(shown);
});

describe('activity options', () => {
  test('presets keep their order without stored activities', () => {
    expect(moodActivityOptions('current', currentActivityPresets, []).map((option) => option.label)).toEqual(
      [...currentActivityPresets].sort((a, b) => a.localeCompare(b, 'ru', { sensitivity: 'base' })),
    );
  });

  test('a stored activity named like a preset lends it its usage and is not offered twice; other kinds are ignored', () => {
    const options = moodActivityOptions('current', ['Работа', 'Спорт', 'Чтение'], [
      stored('работа', 4),
      stored('Гитара', 2),
      stored(' ', 9),
      stored('Звонки', 7, 'planned'),
      stored('ГИТАРА', 1),
    ]);
    expect(options).toEqual([
      { label: 'Работа', source: 'preset' },
      { label: 'Гитара', source: 'custom' },
      { label: 'Спорт', source: 'preset' },
      { label: 'Чтение', source: 'preset' },
    ]);
  });

  test.each([
    ['choosing a preset twice removes it', [{ label: 'Спорт', source: 'preset' }, { label: 'Спорт', source: 'preset' }], []],
    ['a custom activity of the same name is another choice', [{ label: 'Спорт', source: 'preset' }, { label: 'спорт', source: 'custom' }], ['preset:Спорт', 'custom:спорт']],
  ] as const)('%s', (_case, toggles, expected) => {
    const list = toggles.reduce((current, choice) => toggleActivity(current, choice), [] as { label: string; source: 'preset' | 'custom' }[]);
    expect(list.map((choice) => `${choice.source}:${choice.label}`)).toEqual(expected);
  });
});

describe('tracker state', () => {
  test('a new mood starts at 50 "ok" and saves as such with empty lists and no notes', () => {
    const entry = buildMoodEntry(initialTrackerState(null), new Date('2025-01-02T03:04:05.006Z'));
    expect(entry).toEqual({ value: 50, label: 'ok', currentActivities: [], plannedActivities: [], recordedAt: '2025-01-02T03:04:05.006Z' });
  });

  test('steps stay within the three; a value sets its stored label; notes are trimmed', () => {
    let state = initialTrackerState(normaliseMood({ value: 14, currentNote: '  устал  ', currentActivities: [{ label: 'Работа' }] }));
    expect(state).toMatchObject({ value: 14, label: 'awful', currentNote: 'устал' });
    state = moodTrackerReducer(state, { type: 'back' });
    expect(state.step).toBe('state');
    for (let i = 0; i < 3; i += 1) state = moodTrackerReducer(state, { type: 'next' });
    expect(state.step).toBe('planned');
    state = moodTrackerReducer(state, { type: 'value', value: 72.6 });
    state = moodTrackerReducer(state, { type: 'note', kind: 'planned', text: '   ' });
    expect(buildMoodEntry(state)).toMatchObject({ value: 73, label: 'good', currentNote: 'устал', currentActivities: [{ label: 'Работа', source: 'preset' }] });
    expect(buildMoodEntry(state)).not.toHaveProperty('plannedNote');
  });
});

describe('swipe between steps', () => {
  test.each([
    ['53 px left', [-53, 0], null],
    ['54 px left', [-54, 10], 'next'],
    ['60 px right', [60, 5], 'back'],
    ['mostly vertical', [-60, 55], null],
    ['axis locked vertical first', [-80, 0], null, [0, 20]],
  ] as const)('%s', (_case, [dx, dy], outcome, via?: readonly [number, number]) => {
    const gesture = new SwipeGesture(100, 100);
    if (via) gesture.move(100 + via[0], 100 + via[1]);
    expect(gesture.release(100 + dx, 100 + dy)).toBe(outcome);
  });

  test('the axis is decided only after more than 12 px', () => {
    const gesture = new SwipeGesture(0, 0);
    expect(gesture.move(12, 0)).toBe(false);
    expect(gesture.move(13, 2)).toBe(true);
  });
});
