import type { MoodLevel } from '../../lib/records';

/** A calendar day of the user's zone, `YYYY-MM-DD`. */
export type DayString = string;

/** The range a report covers; `tz` is the IANA zone the service counts days and hours in. */
export interface StatsRange {
  /** The first day; empty for all time, whose first day only the report tells. */
  readonly from: DayString;
  readonly to: DayString;
  readonly tz?: string;
  /** All time: from the day of the first note's entry date. */
  readonly period?: 'all';
}

/** One day of the period. */
export interface StatsDayPoint {
  readonly day: DayString;
  readonly noteCount: number;
  readonly wordCount: number;
}

/** One hour (0-23) of a single-day period. */
export interface StatsHourPoint {
  readonly hour: number;
  readonly noteCount: number;
  readonly wordCount: number;
}

/** A day named by the report (best days, top days). */
export interface StatsDaySummary {
  readonly day: DayString;
  readonly wordCount: number;
  readonly noteCount: number;
}

export interface StatsTotals {
  readonly noteCount: number;
  readonly wordCount: number;
  readonly activeDays: number;
  readonly quietDays: number;
}

export interface StatsAverages {
  readonly notesPerDay: number;
  readonly wordsPerDay: number;
  readonly wordsPerActiveDay: number;
}

export interface StatsStreaks {
  readonly currentDays: number;
  readonly longestDays: number;
}

/** The mood average of one day; null when the day has no entries. */
export interface StatsMoodPoint {
  readonly day: DayString;
  readonly averageValue: number | null;
  readonly entryCount: number;
}

/** One activity of the mood entries, with its share of them in percent. */
export interface StatsActivityShare {
  readonly label: string;
  readonly count: number;
  readonly share: number;
}

export type StatsMoodDistribution = Readonly<Record<MoodLevel, number>>;

export interface StatsMoodSummary {
  readonly entries: number;
  readonly averageValue: number | null;
  readonly dominantLabel: MoodLevel | null;
  /** Share of days with an entry, 0-100. */
  readonly coverage: number;
  readonly distribution: StatsMoodDistribution;
  readonly points: readonly StatsMoodPoint[];
  readonly topActivities: {
    readonly current: readonly StatsActivityShare[];
    readonly planned: readonly StatsActivityShare[];
  };
}

/** One calendar cell; `weekday` 1 = Monday ... 7 = Sunday, `intensity` 0-4. */
export interface StatsHeatCell {
  readonly day: DayString;
  readonly weekday: number;
  readonly intensity: number;
  readonly noteCount: number;
  readonly wordCount: number;
}

export interface StatsWeekdayRow {
  readonly weekday: number;
  readonly wordCount: number;
  readonly activeDays: number;
  readonly dayCount: number;
  readonly averageWords: number;
}

/** The statistics service's report of one period. */
export interface StatisticsReport {
  readonly from: DayString;
  readonly to: DayString;
  readonly points: readonly StatsDayPoint[];
  readonly hourly?: readonly StatsHourPoint[];
  readonly totals: StatsTotals;
  readonly averages: StatsAverages;
  readonly bestDayByWords: StatsDaySummary | null;
  readonly bestDayByNotes: StatsDaySummary | null;
  readonly streaks: StatsStreaks;
  readonly mood: StatsMoodSummary;
  readonly heatmap: readonly StatsHeatCell[];
  readonly topDays: readonly StatsDaySummary[];
  readonly weekdays: readonly StatsWeekdayRow[];
}

/** The colour family of an insight's bar. */
export type StatsTone = 'blue' | 'teal' | 'rose' | 'amber' | 'neutral';

/** Id of a period the page offers. */
export type StatsPeriodId = '1' | '7' | '30' | '90' | '365' | 'all';

export interface StatsPeriod {
  readonly id: StatsPeriodId;
  readonly label: string;
  /** The period's days; null for all time. */
  readonly days: number | null;
}

/** One insight card of the period pulse. */
export interface StatsInsight {
  readonly title: string;
  readonly value: string;
  readonly detail: string;
  readonly tone: StatsTone;
}
