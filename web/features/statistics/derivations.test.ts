import { describe, expect, test } from 'vitest';
import {
  activeHourCount,
  barPercent,
  calendarWeeks,
  chartAverage,
  dayTickInterval,
  describeFocusDay,
  focusDayFigures,
  focusDayPoint,
  heatColor,
  intensityBadgeStyle,
  isDayView,
  moodDistributionRows,
  moodSeriesName,
  moodTone,
  peakHour,
  periodInsights,
  showsDots,
  animatesSeries,
  tempoComparison,
} from './derivations';
import { moodLabelColor, moodTitle, moodValueColor } from './mood-scale';
import { consecutiveDays, fixtureReport } from './report-fixture';
import type { StatsDayPoint, StatsHeatCell, StatsHourPoint } from './types';

const spaces = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');

function days(words: readonly number[], notes?: readonly number[], from = '2026-12-01'): StatsDayPoint[] {
  return consecutiveDays(from, words.length).map((day, index) => ({ day, wordCount: words[index]!, noteCount: notes?.[index] ?? (words[index]! > 0 ? 1 : 0) }));
}

describe('tempoComparison', () => {
  test.each([
    ['no points', [], 'мало данных'],
    ['one point', [100], 'мало данных'],
    ['no words at all', [0, 0, 0, 0], 'темп ровный'],
    ['words appear in the second half', [0, 0, 5, 0, 0], 'темп появился'],
    ['odd count: first 2 against last 3, change 9 %', [50, 50, 0, 100, 9], 'темп растёт'],
    ['change exactly 8 % is even', [50, 50, 0, 100, 8], 'темп ровный'],
    ['change exactly -8 % is even', [100, 92], 'темп ровный'],
    ['a drop below -8 %', [100, 91], 'темп ниже'],
    ['words only in the first half', [10, 0], 'темп ниже'],
  ])('%s → %s', (_name, words, expected) => {
    expect(tempoComparison(days(words))).toBe(expected);
  });
});

describe('focusDayPoint', () => {
  const points = days([0, 30, 0, 12, 0]);
  test.each([
    ['the selected day', '2026-12-02', '2026-12-02'],
    ['a selected quiet day is kept', '2026-12-05', '2026-12-05'],
    ['without a selection, the last active day (not the last day)', null, '2026-12-04'],
    ['a selection the points lack falls back to the last active day', '2026-11-01', '2026-12-04'],
  ])('%s', (_name, selected, expected) => {
    expect(focusDayPoint(points, selected)?.day).toBe(expected);
  });

  test('all quiet gives the last day; no points gives none', () => {
    expect(focusDayPoint(days([0, 0, 0]), null)?.day).toBe('2026-12-03');
    expect(focusDayPoint([], '2026-12-01')).toBeNull();
  });
});

describe('describeFocusDay and its figures', () => {
  // Active days: 400, 100, 10, 130 words → 160 per active day; notes: the 100-word day has 5.
  const points = days([400, 100, 0, 10, 130], [1, 5, 0, 1, 2]);
  const report = fixtureReport({ points });
  test.each([
    ['2026-12-01', 'Самый плотный день периода по словам.'],
    ['2026-12-02', 'День с максимумом заметок за период.'],
    ['2026-12-03', 'Тихий день в выбранном периоде.'],
    ['2026-12-04', 'Ровная активность без резкого пика.'],
  ])('%s: %s', (day, text) => {
    expect(describeFocusDay(points.find((point) => point.day === day)!, report)).toBe(text);
  });

  test('at least 1.2 times the average active day reads as above it, just below does not', () => {
    const base = { ...report, bestDayByWords: null, bestDayByNotes: null };
    expect(describeFocusDay({ day: 'x', wordCount: 192, noteCount: 1 }, base)).toBe('Выше среднего активного дня по объёму.');
    expect(describeFocusDay({ day: 'x', wordCount: 191, noteCount: 1 }, base)).toBe('Ровная активность без резкого пика.');
  });

  test('words per note and the change against the average active day', () => {
    expect(focusDayFigures(points[4]!, report)).toEqual({ wordsPerNote: 65, changeVsAverage: -18.75 });
    expect(focusDayFigures(points[2]!, report)).toEqual({ wordsPerNote: 0, changeVsAverage: -100 });
    const silent = fixtureReport({ points: days([0, 0]) });
    expect(focusDayFigures(silent.points[0]!, silent).changeVsAverage).toBeNull();
  });
});

describe('periodInsights', () => {
  test('an empty period: no activity (neutral), no peak, no mood', () => {
    const insights = periodInsights(fixtureReport({ points: days([0, 0, 0]) }));
    expect(insights.map((insight) => [insight.title, spaces(insight.value), insight.tone])).toEqual([
      ['Активность', '0 %', 'neutral'],
      ['Активный день', '0 слов', 'blue'],
      ['Пик', 'нет', 'rose'],
      ['Настроение', 'нет', 'neutral'],
    ]);
    expect(insights[2]!.detail).toBe('Появится после первой активности.');
    expect(insights[3]!.detail).toBe('Появится после первой отметки настроения.');
  });

  test.each([
    [[1, 1, 1, 0, 0], 'teal'],
    [[1, 1, 0, 0, 0, 0, 0, 0, 0, 0], 'neutral'],
    [[1, 1, 1, 0, 0, 0, 0, 0, 0, 0], 'amber'],
    [[1, 1, 1, 1, 1, 1, 0, 0, 0, 0], 'teal'],
  ])('activity %j has tone %s (60 and 30 are the steps)', (words, tone) => {
    expect(periodInsights(fixtureReport({ points: days(words) }))[0]!.tone).toBe(tone);
  });

  test('a period with words and moods fills every card', () => {
    const points = days([1200, 0, 300], [3, 0, 1]);
    const [activity, activeDay, peak, mood] = periodInsights(fixtureReport({ points, moods: { '2026-12-01': [70, 80], '2026-12-03': [90] } }));
    expect(spaces(activity!.value)).toBe('67 %');
    expect(spaces(activity!.detail)).toBe('2 активных дня, 1 тихий день.');
    expect(spaces(activeDay!.value)).toBe('750 слов');
    expect(activeDay!.detail).toBe('1,3 заметки в день в среднем по календарю.');
    expect(peak!.value).toBe('01 дек.');
    expect(spaces(peak!.detail)).toBe('1 200 слов, 3 заметки.');
    expect(mood!.value).toBe('80/100');
    expect(spaces(mood!.detail)).toBe('Светло чаще всего, 67 % покрытия.');
    expect(mood!.tone).toBe('teal');
  });

  test('the peak falls back to the best day by notes', () => {
    const report = { ...fixtureReport({ points: days([0, 0]) }), bestDayByNotes: { day: '2026-12-02', wordCount: 0, noteCount: 2 } };
    expect(periodInsights(report)[2]!.value).toBe('02 дек.');
  });
});

describe('mood scale', () => {
  test.each([
    ['good', undefined, 'teal'],
    [null, 40, 'rose'],
    [null, 41, 'amber'],
    [null, 60, 'amber'],
    [null, 85, 'teal'],
    [null, 86, 'blue'],
    ['awful', 90, 'blue'],
    ['bad', undefined, 'rose'],
    ['ok', null, 'amber'],
    ['great', undefined, 'blue'],
    [null, null, 'neutral'],
  ] as const)('moodTone(%s, %s) is %s', (label, value, tone) => {
    expect(moodTone(label, value)).toBe(tone);
  });

  test.each([
    [null, 'var(--color-surface-3)'],
    [0, '#B65A6B'],
    [15, '#B65A6B'],
    [16, '#C98245'],
    [40, '#C98245'],
    [60, '#325B6F'],
    [85, '#2F8F83'],
    [86, '#6F58B9'],
  ])('moodValueColor(%s) is %s', (value, color) => {
    expect(moodValueColor(value)).toBe(color);
  });

  test('titles and colours of labels, and of no label', () => {
    expect(moodTitle('great')).toBe('На подъёме');
    expect(moodTitle(null)).toBe('Без отметок');
    expect(moodLabelColor('bad')).toBe('#C98245');
    expect(moodLabelColor(null)).toBe('var(--color-surface-3)');
    expect(moodDistributionRows({ awful: 1, bad: 0, ok: 2, good: 3, great: 4 }).map((row) => [row.title, row.count])).toEqual([
      ['Тяжело', 1],
      ['Неровно', 0],
      ['Ровно', 2],
      ['Светло', 3],
      ['На подъёме', 4],
    ]);
  });

  test.each([
    [undefined, 'Настроение'],
    [{ entryCount: 1 }, 'Настроение'],
    [{ entryCount: 2 }, 'Среднее из 2'],
  ])('the tooltip of a day with %j is named %s', (point, name) => {
    expect(moodSeriesName(point)).toBe(name);
  });
});

describe('hours', () => {
  const hour = (h: number, wordCount: number, noteCount: number): StatsHourPoint => ({ hour: h, wordCount, noteCount });
  test.each([
    ['most words wins', [hour(9, 10, 1), hour(14, 30, 1)], 14],
    ['equal words: most notes', [hour(9, 30, 1), hour(14, 30, 2)], 14],
    ['equal words and notes: the earliest', [hour(20, 30, 2), hour(7, 30, 2)], 7],
    ['notes without words count as active', [hour(3, 0, 1)], 3],
    ['no active hour', [hour(3, 0, 0)], null],
  ])('peakHour: %s', (_name, hourly, expected) => {
    expect(peakHour(hourly)?.hour ?? null).toBe(expected);
  });

  test('active hours are counted like the peak', () => {
    expect(activeHourCount([hour(1, 0, 0), hour(2, 0, 1), hour(3, 5, 0)])).toBe(2);
    expect(activeHourCount(undefined)).toBe(0);
  });
});

describe('chart settings', () => {
  test.each([
    [1, 0],
    [31, 0],
    [35, 0],
    [36, 5],
    [40, 5],
    [90, 12],
    [365, 46],
  ])('%i day points have the tick interval %i', (count, interval) => {
    expect(dayTickInterval(count)).toBe(interval);
  });

  test.each([
    ['a month in a wide plot keeps every day', 30, 1300, 0],
    ['a month in a half-width card labels every third day', 30, 450, 2],
    ['a month on a phone thins further', 30, 290, 4],
    ['a year keeps its own wider interval where it fits', 365, 1300, 46],
    ['an unmeasured plot follows the count alone', 30, 0, 0],
  ])('%s', (_, count, width, interval) => {
    const shown = dayTickInterval(count, width);
    expect(shown).toBe(interval);
    // Every labelled day has room for its label and the minimum gap.
    if (width > 0) expect((width / count) * (shown + 1)).toBeGreaterThanOrEqual(40);
  });

  test('dots up to 31 points; averages to 2 decimals', () => {
    expect([showsDots(31), showsDots(32), showsDots(90)]).toEqual([true, false, false]);
    expect(chartAverage(days([1, 2, 2]), 'wordCount')).toBe(1.67);
    expect(chartAverage([], 'noteCount')).toBe(0);
  });

  test('the series of a period up to 90 days are drawn in with their animation; a year appears at once', () => {
    expect([animatesSeries(24), animatesSeries(90), animatesSeries(365)]).toEqual([true, true, false]);
  });

  test('the day view needs one day and hourly data', () => {
    const one = fixtureReport({ points: days([5]), hourly: [{ hour: 9, wordCount: 5, noteCount: 1 }] });
    expect(isDayView(one)).toBe(true);
    expect(isDayView({ ...one, hourly: [] })).toBe(false);
    expect(isDayView({ ...one, hourly: undefined })).toBe(false);
    expect(isDayView(fixtureReport({ points: days([5, 5]), hourly: one.hourly }))).toBe(false);
  });
});

describe('calendar', () => {
  const cell = (day: string, weekday: number): StatsHeatCell => ({ day, weekday, intensity: 1, noteCount: 1, wordCount: 1 });

  test('columns of 7 start on Monday and the last is filled with blanks', () => {
    const weeks = calendarWeeks([cell('a', 3), cell('b', 4), cell('c', 5), cell('d', 6), cell('e', 7), cell('f', 1)]);
    expect(weeks.map((week) => week.map((entry) => entry?.day ?? '-').join(''))).toEqual(['--abcde', 'f------']);
  });

  test.each([
    ['no cells', [], 1],
    ['a weekday outside 1-7 counts as Monday', [cell('a', 9)], 1],
    ['exactly one week', [1, 2, 3, 4, 5, 6, 7].map((weekday) => cell(String(weekday), weekday)), 1],
  ])('%s', (_name, cells, columns) => {
    const weeks = calendarWeeks(cells);
    expect(weeks).toHaveLength(columns);
    expect(weeks[0]![0]?.day ?? null).toBe(cells[0]?.day ?? null);
  });

  test.each([
    [0, 'muted', 'var(--stats-heat-0)'],
    [1, 'outlined', 'var(--stats-heat-1)'],
    [2, 'outlined', 'var(--stats-heat-2)'],
    [3, 'soft', 'var(--stats-heat-3)'],
    [4, 'filled', 'var(--stats-heat-4)'],
    [7, 'filled', 'var(--stats-heat-0)'],
    [-1, 'muted', 'var(--stats-heat-0)'],
  ])('intensity %i: badge %s, cell %s', (intensity, badge, color) => {
    expect(intensityBadgeStyle(intensity)).toBe(badge);
    expect(heatColor(intensity)).toBe(color);
  });

  test('bars: share of the largest, never below the minimum, and a zero largest counts as 1', () => {
    expect(barPercent(5, 10, 4)).toBe(50);
    expect(barPercent(0, 10, 4)).toBe(4);
    expect(barPercent(0, 0, 3)).toBe(3);
  });
});
