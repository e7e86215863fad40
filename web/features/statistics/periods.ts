import type { StatsPeriod, StatsPeriodId, StatsRange } from './types';

/** The periods the page offers, in order. */
export const statsPeriods: readonly StatsPeriod[] = [
  { id: '1', label: 'Сегодня', days: 1 },
  { id: '7', label: '7 дней', days: 7 },
  { id: '30', label: '30 дней', days: 30 },
  { id: '90', label: '90 дней', days: 90 },
  { id: '365', label: 'Год', days: 365 },
  { id: 'all', label: 'Всё время', days: null },
];

/** The period the page opens with. */
export const DEFAULT_PERIOD_ID: StatsPeriodId = '30';

const DEFAULT_DAYS = 30;

const pad2 = (value: number) => String(value).padStart(2, '0');

/** A date's calendar day in the local zone, `YYYY-MM-DD`. */
export function localDayString(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/**
 * The days of a period ending today in the user's local zone: `to` is today,
 * `from` is (days - 1) calendar days earlier; an unknown id counts 30 days;
 * all time has no `from` of its own (empty: the service starts it at the
 * first note's day).
 */
export function periodRange(periodId: string, now: Date = new Date()): { from: string; to: string } {
  if (periodId === 'all') return { from: '', to: localDayString(now) };
  const days = statsPeriods.find((period) => period.id === periodId)?.days ?? DEFAULT_DAYS;
  const first = new Date(now.getFullYear(), now.getMonth(), now.getDate() - (days - 1));
  return { from: localDayString(first), to: localDayString(now) };
}

/** The browser's IANA zone, or undefined when the platform does not name it. */
export function browserTimeZone(): string | undefined {
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  return typeof zone === 'string' && zone !== '' ? zone : undefined;
}

/** The range of a period in the browser's zone: what the page asks the service for. */
export function periodRequest(periodId: string, now: Date = new Date()): StatsRange {
  const zone = browserTimeZone();
  return { ...periodRange(periodId, now), ...(zone ? { tz: zone } : {}), ...(periodId === 'all' ? { period: 'all' as const } : {}) };
}
