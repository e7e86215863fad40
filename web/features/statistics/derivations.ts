import type { MoodLevel } from '../../lib/records';
import { formatCompact, formatDayShort, formatDecimal, formatInteger, formatPercent } from './format';
import { moodLabelColor, moodScaleLabels, moodTitle, moodToneValues } from './mood-scale';
import type {
  StatisticsReport,
  StatsDayPoint,
  StatsHeatCell,
  StatsHourPoint,
  StatsInsight,
  StatsMoodDistribution,
  StatsMoodPoint,
  StatsTone,
} from './types';
import { countRu, NOTE_FORMS, WORD_FORMS, type RussianForms } from '../../lib/records';

const ACTIVE_DAY_FORMS: RussianForms = ['активный день', 'активных дня', 'активных дней'];
const QUIET_DAY_FORMS: RussianForms = ['тихий день', 'тихих дня', 'тихих дней'];

interface Activity {
  readonly noteCount: number;
  readonly wordCount: number;
}

/** A day or hour with any notes or words. */
export function isActivePoint(point: Activity): boolean {
  return point.noteCount > 0 || point.wordCount > 0;
}

/** The single-day page: `from` equals `to` and the report has hourly figures. */
export function isDayView(report: StatisticsReport): boolean {
  return report.from === report.to && Array.isArray(report.hourly) && report.hourly.length > 0;
}

/** The mean of one count over the points, rounded to 2 decimals; 0 without points. */
export function chartAverage(points: readonly Activity[], key: 'wordCount' | 'noteCount'): number {
  if (points.length === 0) return 0;
  const sum = points.reduce((total, point) => total + point[key], 0);
  return Math.round((sum / points.length) * 100) / 100;
}

/** Room a day label needs on the x axis: "31.12" in the axis font and the 18 px minimum gap to the next one. */
const DAY_LABEL_ROOM_PX = 40;

/**
 * The x-axis tick interval of a day chart: every day labelled up to 35
 * points, else every (ceil(points / 8) + 1)-th. Given the width of the plot,
 * labels that would run into each other are thinned further, so that each
 * labelled day has its room.
 */
export function dayTickInterval(pointCount: number, plotWidth?: number): number {
  const interval = pointCount <= 35 ? 0 : Math.ceil(pointCount / 8);
  if (plotWidth === undefined || plotWidth <= 0 || pointCount === 0) return interval;
  return Math.max(interval, Math.ceil((DAY_LABEL_ROOM_PX * pointCount) / plotWidth) - 1);
}

/** The hourly chart labels every third hour. */
export const HOURLY_TICK_INTERVAL = 2;

/** Day charts draw dots only up to a month of points. */
export function showsDots(pointCount: number): boolean {
  return pointCount <= 31;
}

/** A series is drawn in with its entry animation only up to a quarter of points; a longer one appears at once, as every frame of the animation redraws it whole. */
export function animatesSeries(pointCount: number): boolean {
  return pointCount <= 92;
}

/** The tone of a mood: its value if given, else the label's representative value; none is neutral. */
export function moodTone(label: MoodLevel | null | undefined, value?: number | null): StatsTone {
  const level = value ?? (label ? moodToneValues[label] : null);
  if (level === null || level === undefined || !Number.isFinite(level)) return 'neutral';
  if (level <= 40) return 'rose';
  if (level <= 60) return 'amber';
  if (level <= 85) return 'teal';
  return 'blue';
}

/** The four insight cards of a report: activity, active day, peak, mood. */
export function periodInsights(report: StatisticsReport): StatsInsight[] {
  const { totals, averages, mood } = report;
  const share = (totals.activeDays / Math.max(1, report.points.length)) * 100;
  const peak = report.bestDayByWords ?? report.bestDayByNotes;
  return [
    {
      title: 'Активность',
      value: formatPercent(share),
      detail: `${countRu(totals.activeDays, ACTIVE_DAY_FORMS, formatInteger(totals.activeDays))}, ${countRu(totals.quietDays, QUIET_DAY_FORMS, formatInteger(totals.quietDays))}.`,
      tone: share >= 60 ? 'teal' : share >= 30 ? 'amber' : 'neutral',
    },
    {
      title: 'Активный день',
      value: countRu(Math.round(averages.wordsPerActiveDay), WORD_FORMS, formatCompact(averages.wordsPerActiveDay)),
      detail: `${countRu(Math.round(averages.notesPerDay * 10) / 10, NOTE_FORMS, formatDecimal(averages.notesPerDay))} в день в среднем по календарю.`,
      tone: 'blue',
    },
    peak
      ? {
          title: 'Пик',
          value: formatDayShort(peak.day),
          detail: `${countRu(peak.wordCount, WORD_FORMS, formatInteger(peak.wordCount))}, ${countRu(peak.noteCount, NOTE_FORMS, formatInteger(peak.noteCount))}.`,
          tone: 'rose',
        }
      : { title: 'Пик', value: 'нет', detail: 'Появится после первой активности.', tone: 'rose' },
    {
      title: 'Настроение',
      value: mood.averageValue === null ? 'нет' : `${Math.round(mood.averageValue)}/100`,
      detail:
        mood.entries > 0
          ? `${moodTitle(mood.dominantLabel)} чаще всего, ${formatPercent(mood.coverage)} покрытия.`
          : 'Появится после первой отметки настроения.',
      tone: moodTone(mood.dominantLabel, mood.averageValue),
    },
  ];
}

/**
 * The tempo of the period: the words of the first half (points / 2 rounded
 * down) against the rest; a change above 8 % grows, below -8 % falls.
 */
export function tempoComparison(points: readonly StatsDayPoint[]): string {
  if (points.length < 2) return 'мало данных';
  const half = Math.floor(points.length / 2);
  const sum = (list: readonly StatsDayPoint[]) => list.reduce((total, point) => total + point.wordCount, 0);
  const first = sum(points.slice(0, half));
  const second = sum(points.slice(half));
  if (first === 0 && second === 0) return 'темп ровный';
  if (first === 0) return 'темп появился';
  const change = ((second - first) / first) * 100;
  if (change > 8) return 'темп растёт';
  if (change < -8) return 'темп ниже';
  return 'темп ровный';
}

/** The selected day's point, else the last active point, else the last point; null without points. */
export function focusDayPoint<T extends StatsDayPoint>(points: readonly T[], selectedDay: string | null | undefined): T | null {
  if (selectedDay) {
    const selected = points.find((point) => point.day === selectedDay);
    if (selected) return selected;
  }
  for (let index = points.length - 1; index >= 0; index--) {
    if (isActivePoint(points[index]!)) return points[index]!;
  }
  return points.at(-1) ?? null;
}

/** One sentence on what makes the focus day stand out. */
export function describeFocusDay(point: StatsDayPoint, report: StatisticsReport): string {
  if (!isActivePoint(point)) return 'Тихий день в выбранном периоде.';
  if (report.bestDayByWords?.day === point.day) return 'Самый плотный день периода по словам.';
  if (report.bestDayByNotes?.day === point.day) return 'День с максимумом заметок за период.';
  const average = report.averages.wordsPerActiveDay;
  if (average > 0 && point.wordCount >= average * 1.2) return 'Выше среднего активного дня по объёму.';
  return 'Ровная активность без резкого пика.';
}

/** Figures of the focus day: words per note (0 without notes) and the change against the average active day in percent (null when that average is 0). */
export function focusDayFigures(point: StatsDayPoint, report: StatisticsReport): { wordsPerNote: number; changeVsAverage: number | null } {
  const average = report.averages.wordsPerActiveDay;
  return {
    wordsPerNote: point.noteCount > 0 ? point.wordCount / point.noteCount : 0,
    changeVsAverage: average === 0 ? null : ((point.wordCount - average) / average) * 100,
  };
}

/** The active hour with the most words, then the most notes, then the earliest; null when no hour is active. */
export function peakHour(hourly: readonly StatsHourPoint[] | undefined): StatsHourPoint | null {
  let best: StatsHourPoint | null = null;
  for (const point of hourly ?? []) {
    if (!isActivePoint(point)) continue;
    if (
      best === null ||
      point.wordCount > best.wordCount ||
      (point.wordCount === best.wordCount && (point.noteCount > best.noteCount || (point.noteCount === best.noteCount && point.hour < best.hour)))
    ) {
      best = point;
    }
  }
  return best;
}

/** How many hours have any activity. */
export function activeHourCount(hourly: readonly StatsHourPoint[] | undefined): number {
  return (hourly ?? []).filter(isActivePoint).length;
}

/** How the intensity badge of a day looks: 4 filled, 3 soft, 1-2 outlined in accent, 0 outlined and muted. */
export type IntensityBadgeStyle = 'filled' | 'soft' | 'outlined' | 'muted';

export function intensityBadgeStyle(intensity: number): IntensityBadgeStyle {
  if (intensity >= 4) return 'filled';
  if (intensity === 3) return 'soft';
  if (intensity >= 1) return 'outlined';
  return 'muted';
}

/** The background of a calendar cell of an intensity; heat 0 for an intensity outside 0-4. */
export function heatColor(intensity: number): string {
  const step = Number.isInteger(intensity) && intensity >= 0 && intensity <= 4 ? intensity : 0;
  return `var(--stats-heat-${step})`;
}

/** The colour of a tone's bar. */
export function toneColor(tone: StatsTone): string {
  switch (tone) {
    case 'blue':
      return 'var(--stats-blue)';
    case 'teal':
      return 'var(--stats-teal)';
    case 'rose':
      return 'var(--stats-rose)';
    case 'amber':
      return 'var(--stats-amber)';
    case 'neutral':
      return 'var(--color-surface-3)';
  }
}

/**
 * The calendar as columns of 7 cells, Monday to Sunday: blanks (null) before
 * the first cell up to its weekday (Monday when it has none in 1-7), the cells
 * in order, blanks to fill the last column. At least one column.
 */
export function calendarWeeks(cells: readonly StatsHeatCell[]): (StatsHeatCell | null)[][] {
  const firstWeekday = cells[0]?.weekday;
  const lead = firstWeekday !== undefined && Number.isInteger(firstWeekday) && firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday - 1 : 0;
  const slots: (StatsHeatCell | null)[] = [...Array<null>(lead).fill(null), ...cells];
  while (slots.length === 0 || slots.length % 7 !== 0) slots.push(null);
  const weeks: (StatsHeatCell | null)[][] = [];
  for (let start = 0; start < slots.length; start += 7) weeks.push(slots.slice(start, start + 7));
  return weeks;
}

/** One row of the mood distribution. */
export interface MoodDistributionRow {
  readonly label: MoodLevel;
  readonly title: string;
  readonly count: number;
  readonly color: string;
}

/** The five levels in scale order with their counts and colours. */
export function moodDistributionRows(distribution: StatsMoodDistribution): MoodDistributionRow[] {
  return moodScaleLabels.map((label) => ({ label, title: moodTitle(label), count: distribution[label], color: moodLabelColor(label) }));
}

/** A bar's width in percent: value over the largest (at least 1), never below `minimum`. */
export function barPercent(value: number, largest: number, minimum: number): number {
  return Math.max(minimum, (value / Math.max(1, largest)) * 100);
}

/** The name of a day's mood value in the tooltip: "Среднее из N" when the day has several entries, else "Настроение". */
export function moodSeriesName(point: Pick<StatsMoodPoint, 'entryCount'> | undefined): string {
  return point !== undefined && point.entryCount > 1 ? `Среднее из ${point.entryCount}` : 'Настроение';
}
