import type { MoodLevel } from '../../lib/records';
import { weekdayOfDay } from './format';
import { isActivePoint } from './derivations';
import type { StatisticsReport, StatsDayPoint, StatsHourPoint, StatsMoodPoint } from './types';

// Reports built the way the service builds them, for tests and benches.

/** The consecutive days from `from`, `count` of them. */
export function consecutiveDays(from: string, count: number): string[] {
  const start = Date.parse(`${from}T00:00:00Z`);
  return Array.from({ length: count }, (_, index) => new Date(start + index * 86_400_000).toISOString().slice(0, 10));
}

export interface FixtureInput {
  readonly points: readonly StatsDayPoint[];
  readonly hourly?: readonly StatsHourPoint[];
  /** Mood entries per day: the values of that day. */
  readonly moods?: Readonly<Record<string, readonly number[]>>;
  readonly currentActivities?: readonly { label: string; count: number }[];
  readonly plannedActivities?: readonly { label: string; count: number }[];
}

const LEVEL_OF = (value: number): MoodLevel => (value <= 15 ? 'awful' : value <= 40 ? 'bad' : value <= 60 ? 'ok' : value <= 85 ? 'good' : 'great');

/** A consistent report over the given day points (totals, averages, best days, heatmap, weekdays and mood derived from them). */
export function fixtureReport({ points, hourly, moods = {}, currentActivities = [], plannedActivities = [] }: FixtureInput): StatisticsReport {
  const active = points.filter(isActivePoint);
  const words = points.reduce((sum, point) => sum + point.wordCount, 0);
  const notes = points.reduce((sum, point) => sum + point.noteCount, 0);
  const days = Math.max(1, points.length);
  const byWords = [...active].sort((a, b) => b.wordCount - a.wordCount || a.day.localeCompare(b.day));
  const byNotes = [...active].sort((a, b) => b.noteCount - a.noteCount || a.day.localeCompare(b.day));
  const maxWords = Math.max(1, ...points.map((point) => point.wordCount));
  const values = Object.values(moods).flat();
  const distribution = { awful: 0, bad: 0, ok: 0, good: 0, great: 0 };
  for (const value of values) distribution[LEVEL_OF(value)] += 1;
  const dominant = values.length === 0 ? null : (Object.entries(distribution).sort((a, b) => b[1] - a[1])[0]![0] as MoodLevel);
  const moodPoints: StatsMoodPoint[] = points.map(({ day }) => {
    const list = moods[day] ?? [];
    return { day, entryCount: list.length, averageValue: list.length === 0 ? null : list.reduce((a, b) => a + b, 0) / list.length };
  });
  const share = (list: readonly { label: string; count: number }[]) =>
    list.map((item) => ({ ...item, share: values.length === 0 ? 0 : (item.count / values.length) * 100 }));
  const summary = (point: StatsDayPoint) => ({ day: point.day, wordCount: point.wordCount, noteCount: point.noteCount });
  return {
    from: points[0]?.day ?? '',
    to: points.at(-1)?.day ?? '',
    points,
    ...(hourly ? { hourly } : {}),
    totals: { noteCount: notes, wordCount: words, activeDays: active.length, quietDays: points.length - active.length },
    averages: {
      notesPerDay: notes / days,
      wordsPerDay: words / days,
      wordsPerActiveDay: active.length === 0 ? 0 : words / active.length,
    },
    bestDayByWords: byWords[0] ? summary(byWords[0]) : null,
    bestDayByNotes: byNotes[0] ? summary(byNotes[0]) : null,
    streaks: { currentDays: 0, longestDays: 0 },
    mood: {
      entries: values.length,
      averageValue: values.length === 0 ? null : values.reduce((a, b) => a + b, 0) / values.length,
      dominantLabel: dominant,
      coverage: (moodPoints.filter((point) => point.entryCount > 0).length / days) * 100,
      distribution,
      points: moodPoints,
      topActivities: { current: share(currentActivities), planned: share(plannedActivities) },
    },
    heatmap: points.map((point) => ({
      ...point,
      weekday: weekdayOfDay(point.day),
      intensity: point.wordCount === 0 && point.noteCount === 0 ? 0 : Math.max(1, Math.ceil((point.wordCount / maxWords) * 4)),
    })),
    topDays: byWords.slice(0, 5).map(summary),
    weekdays: [1, 2, 3, 4, 5, 6, 7].map((weekday) => {
      const ofDay = points.filter((point) => weekdayOfDay(point.day) === weekday);
      const sum = ofDay.reduce((total, point) => total + point.wordCount, 0);
      return {
        weekday,
        wordCount: sum,
        activeDays: ofDay.filter(isActivePoint).length,
        dayCount: ofDay.length,
        averageWords: ofDay.length === 0 ? 0 : sum / ofDay.length,
      };
    }),
  };
}
