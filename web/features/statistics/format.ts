// Number, date and hour formats of the statistics page (locale ru-RU).

const integerFormat = new Intl.NumberFormat('ru-RU');
const decimalFormat = new Intl.NumberFormat('ru-RU', { maximumFractionDigits: 1 });
const compactFormat = new Intl.NumberFormat('ru-RU', { notation: 'compact', maximumFractionDigits: 1 });
const percentFormat = new Intl.NumberFormat('ru-RU', { style: 'percent', maximumFractionDigits: 0 });
const dayShortFormat = new Intl.DateTimeFormat('ru-RU', { day: '2-digit', month: 'short', timeZone: 'UTC' });

/** Digit grouping, at most 3 fraction digits. */
export function formatInteger(value: number): string {
  return integerFormat.format(value);
}

/** At most 1 fraction digit. */
export function formatDecimal(value: number): string {
  return decimalFormat.format(value);
}

/** Thousands and millions abbreviated, at most 1 fraction digit. */
export function formatCompact(value: number): string {
  return compactFormat.format(value);
}

/** A value that is already a percentage, shown whole with the percent sign. */
export function formatPercent(value: number): string {
  return percentFormat.format(value / 100);
}

/** A rounded percentage with its sign: "+12%", "-5%", and "0%" for anything that rounds to zero. */
export function formatSignedPercent(value: number): string {
  const rounded = Math.round(value);
  if (rounded === 0) return '0%';
  return `${rounded > 0 ? '+' : ''}${formatInteger(rounded)}%`;
}

const DAY_PATTERN = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * The calendar date a `YYYY-MM-DD` string names, as a UTC midnight; null for
 * anything else or a date that does not exist (2026-02-30). Never shifted by
 * the local zone: the string already is the user's day.
 */
export function parseDay(day: string): Date | null {
  const match = DAY_PATTERN.exec(day);
  if (!match) return null;
  const [year, month, date] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const parsed = new Date(Date.UTC(year, month - 1, date));
  if (parsed.getUTCFullYear() !== year || parsed.getUTCMonth() !== month - 1 || parsed.getUTCDate() !== date) return null;
  return parsed;
}

/** "04 дек." for a day string; anything that is not a date comes back unchanged. */
export function formatDayShort(day: string): string {
  const date = parseDay(day);
  return date === null ? day : dayShortFormat.format(date);
}

/** "DD.MM" for `YYYY-MM-DD`; anything else comes back unchanged. */
export function formatDayNumeric(day: string): string {
  const match = DAY_PATTERN.exec(day);
  return match ? `${match[3]}.${match[2]}` : day;
}

/** The range as the page writes it: one day alone, else both days joined by an en dash (" – "). */
export function formatRange(from: string, to: string): string {
  return from === to ? formatDayShort(from) : `${formatDayShort(from)} – ${formatDayShort(to)}`;
}

function clampHour(hour: number): number {
  return Math.min(23, Math.max(0, Math.trunc(hour)));
}

const pad2 = (value: number) => String(value).padStart(2, '0');

/** "HH:00" with the hour truncated and clamped to 0-23; "--:00" for a value that is not a finite number. */
export function formatHour(hour: number): string {
  return Number.isFinite(hour) ? `${pad2(clampHour(hour))}:00` : '--:00';
}

/** "HH:00–HH:00" of an hour and the next (after 23 comes "24:00"); "--:00" when the hour is not finite. */
export function formatHourRange(hour: number): string {
  if (!Number.isFinite(hour)) return '--:00';
  const start = clampHour(hour);
  return `${formatHour(start)}–${pad2(start + 1)}:00`;
}

/** Weekday abbreviations, Monday first. */
export const weekdayAbbreviations: readonly string[] = ['Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб', 'Вс'];

/** Full weekday names, Monday first. */
export const weekdayNames: readonly string[] = ['Понедельник', 'Вторник', 'Среда', 'Четверг', 'Пятница', 'Суббота', 'Воскресенье'];

/** The weekday of a day string: 1 = Monday ... 7 = Sunday; a string that is not a date counts as Monday. */
export function weekdayOfDay(day: string): number {
  const date = parseDay(day);
  if (date === null) return 1;
  const weekday = date.getUTCDay();
  return weekday === 0 ? 7 : weekday;
}

/** The full name of weekday 1-7; empty for any other number. */
export function weekdayName(weekday: number): string {
  return weekdayNames[weekday - 1] ?? '';
}

/** The abbreviation of weekday 1-7; empty for any other number. */
export function weekdayAbbreviation(weekday: number): string {
  return weekdayAbbreviations[weekday - 1] ?? '';
}

/** The range of a chart's meta line: both days joined by an en dash, even when they are the same. */
export function formatRangeDays(from: string, to: string): string {
  return `${formatDayShort(from)} – ${formatDayShort(to)}`;
}
