import { moodLevels, type MoodLevel } from '../../lib/records';
import type {
  StatisticsReport,
  StatsActivityShare,
  StatsDayPoint,
  StatsDaySummary,
  StatsHeatCell,
  StatsHourPoint,
  StatsMoodPoint,
  StatsMoodSummary,
  StatsWeekdayRow,
} from './types';

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function fields(value: unknown): Fields {
  return isFields(value) ? value : {};
}

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function nullableNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function day(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

/** The records of a list that have a day, each read by `read`, the first of a repeated key kept. */
function listBy<T>(value: unknown, key: (record: Fields) => string | number | null, read: (record: Fields) => T): T[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string | number>();
  const result: T[] = [];
  for (const entry of value) {
    if (!isFields(entry)) continue;
    const id = key(entry);
    if (id === null || seen.has(id)) continue;
    seen.add(id);
    result.push(read(entry));
  }
  return result;
}

const byDay = (record: Fields) => day(record.day);

function daySummary(record: Fields): StatsDaySummary {
  return { day: day(record.day)!, wordCount: count(record.wordCount), noteCount: count(record.noteCount) };
}

function optionalDay(value: unknown): StatsDaySummary | null {
  return isFields(value) && day(value.day) !== null ? daySummary(value) : null;
}

function hourOf(record: Fields): number | null {
  return typeof record.hour === 'number' && Number.isInteger(record.hour) && record.hour >= 0 && record.hour <= 23 ? record.hour : null;
}

const MOOD_LABELS = new Set<string>(moodLevels.map((level) => level.label));

function moodLabel(value: unknown): MoodLevel | null {
  return typeof value === 'string' && MOOD_LABELS.has(value) ? (value as MoodLevel) : null;
}

function activities(value: unknown): StatsActivityShare[] {
  return listBy(
    value,
    (record) => (typeof record.label === 'string' && record.label.trim() !== '' ? record.label.trim() : null),
    (record) => ({ label: String(record.label).trim(), count: count(record.count), share: count(record.share) }),
  );
}

function readMood(value: unknown): StatsMoodSummary {
  const mood = fields(value);
  const distribution = fields(mood.distribution);
  const top = fields(mood.topActivities);
  return {
    entries: count(mood.entries),
    averageValue: nullableNumber(mood.averageValue),
    dominantLabel: moodLabel(mood.dominantLabel),
    coverage: count(mood.coverage),
    distribution: {
      awful: count(distribution.awful),
      bad: count(distribution.bad),
      ok: count(distribution.ok),
      good: count(distribution.good),
      great: count(distribution.great),
    },
    points: listBy(mood.points, byDay, (record): StatsMoodPoint => ({
      day: day(record.day)!,
      averageValue: nullableNumber(record.averageValue),
      entryCount: count(record.entryCount),
    })),
    topActivities: { current: activities(top.current), planned: activities(top.planned) },
  };
}

/**
 * A report read leniently: numbers that are missing or not finite count 0,
 * lists that are missing are empty, records without their day (or hour, or
 * weekday) are dropped, repeats of a key keep the first, unknown mood labels
 * read as none. `hourly` stays absent when the answer has no list there.
 * Null when the answer is not an object at all.
 */
export function readStatisticsReport(body: unknown): StatisticsReport | null {
  if (!isFields(body)) return null;
  const totals = fields(body.totals);
  const averages = fields(body.averages);
  const streaks = fields(body.streaks);
  const points = listBy(body.points, byDay, (record): StatsDayPoint => ({
    day: day(record.day)!,
    noteCount: count(record.noteCount),
    wordCount: count(record.wordCount),
  }));
  const report: StatisticsReport = {
    from: day(body.from) ?? points[0]?.day ?? '',
    to: day(body.to) ?? points.at(-1)?.day ?? '',
    points,
    ...(Array.isArray(body.hourly)
      ? {
          hourly: listBy(body.hourly, hourOf, (record): StatsHourPoint => ({
            hour: hourOf(record)!,
            noteCount: count(record.noteCount),
            wordCount: count(record.wordCount),
          })),
        }
      : {}),
    totals: {
      noteCount: count(totals.noteCount),
      wordCount: count(totals.wordCount),
      activeDays: count(totals.activeDays),
      quietDays: count(totals.quietDays),
    },
    averages: {
      notesPerDay: count(averages.notesPerDay),
      wordsPerDay: count(averages.wordsPerDay),
      wordsPerActiveDay: count(averages.wordsPerActiveDay),
    },
    bestDayByWords: optionalDay(body.bestDayByWords),
    bestDayByNotes: optionalDay(body.bestDayByNotes),
    streaks: { currentDays: count(streaks.currentDays), longestDays: count(streaks.longestDays) },
    mood: readMood(body.mood),
    heatmap: listBy(body.heatmap, byDay, (record): StatsHeatCell => ({
      day: day(record.day)!,
      weekday: count(record.weekday),
      intensity: count(record.intensity),
      noteCount: count(record.noteCount),
      wordCount: count(record.wordCount),
    })),
    topDays: listBy(body.topDays, byDay, daySummary),
    weekdays: listBy(
      body.weekdays,
      (record) => (typeof record.weekday === 'number' && record.weekday >= 1 && record.weekday <= 7 ? record.weekday : null),
      (record): StatsWeekdayRow => ({
        weekday: count(record.weekday),
        wordCount: count(record.wordCount),
        activeDays: count(record.activeDays),
        dayCount: count(record.dayCount),
        averageWords: count(record.averageWords),
      }),
    ),
  };
  return report;
}
