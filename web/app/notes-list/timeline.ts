import { addDays, format, getISOWeek, getISOWeekYear, isSameDay, startOfISOWeek, subDays } from 'date-fns';
import { pluralRu, type MoodEntry } from '../../features/records';

/** How the timeline groups notes. */
export type GroupMode = 'day' | 'week' | 'month';

/** The group modes in menu order with their labels. */
export const GROUP_MODES: readonly { readonly mode: GroupMode; readonly label: string }[] = [
  { mode: 'day', label: 'Дни' },
  { mode: 'week', label: 'Недели' },
  { mode: 'month', label: 'Месяцы' },
];

/** What grouping reads of an entry: it stands on its entry date, or on its last save without one. */
export interface TimelineEntry {
  readonly updatedAt: string;
  readonly entryDate?: string;
  readonly mood?: MoodEntry | null;
}

/** One group of the timeline with its entries in list order. */
export interface TimelineGroup<T extends TimelineEntry> {
  readonly key: string;
  readonly title: string;
  readonly subtitle?: string;
  readonly summary?: string;
  readonly monthKey?: string;
  readonly monthTitle?: string;
  readonly entries: T[];
}

const WEEKDAYS = ['воскресенье', 'понедельник', 'вторник', 'среда', 'четверг', 'пятница', 'суббота'];
const SHORT_MONTHS = ['янв.', 'февр.', 'мар.', 'апр.', 'мая', 'июня', 'июля', 'авг.', 'сент.', 'окт.', 'нояб.', 'дек.'];
const MONTHS = ['январь', 'февраль', 'март', 'апрель', 'май', 'июнь', 'июль', 'август', 'сентябрь', 'октябрь', 'ноябрь', 'декабрь'];

function capitalise(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** A day number with the short month after it, as in "3 июня". */
export function dayAndShortMonth(date: Date): string {
  return `${date.getDate()} ${SHORT_MONTHS[date.getMonth()]}`;
}

/** The full month name and year, capitalised, as in "Июнь 2025". */
export function monthTitle(date: Date): string {
  return `${capitalise(MONTHS[date.getMonth()]!)} ${date.getFullYear()}`;
}

/** "Сегодня", "Вчера", or the weekday, day and short month, capitalised. */
export function dayTitle(date: Date, now: Date): string {
  if (isSameDay(date, now)) return 'Сегодня';
  if (isSameDay(date, subDays(now, 1))) return 'Вчера';
  return capitalise(`${WEEKDAYS[date.getDay()]}, ${dayAndShortMonth(date)}`);
}

/** The date range of an ISO week from its Monday, with an en dash: "4–10 янв.", "30 дек. – 5 янв.". */
export function weekRange(start: Date): string {
  const end = addDays(start, 6);
  if (start.getMonth() === end.getMonth() && start.getFullYear() === end.getFullYear()) {
    return `${start.getDate()}–${end.getDate()} ${SHORT_MONTHS[start.getMonth()]}`;
  }
  if (start.getFullYear() === end.getFullYear()) return `${dayAndShortMonth(start)} – ${dayAndShortMonth(end)}`;
  return `${dayAndShortMonth(start)} ${start.getFullYear()} – ${dayAndShortMonth(end)} ${end.getFullYear()}`;
}

/** "N заметка/заметки/заметок", with " · M с настроением" when some carry a mood. */
export function groupSummary(entries: readonly TimelineEntry[]): string {
  const count = entries.length;
  const withMood = entries.filter((entry) => entry.mood !== undefined && entry.mood !== null).length;
  const notes = `${count} ${pluralRu(count, 'заметка', 'заметки', 'заметок')}`;
  return withMood > 0 ? `${notes} · ${withMood} с настроением` : notes;
}

function groupKey(date: Date, mode: GroupMode): string {
  if (mode === 'day') return format(date, 'yyyy-MM-dd');
  if (mode === 'month') return format(date, 'yyyy-MM');
  return `${getISOWeekYear(date)}-W${String(getISOWeek(date)).padStart(2, '0')}`;
}

function describe<T extends TimelineEntry>(key: string, first: Date, mode: GroupMode, now: Date, entries: T[]): TimelineGroup<T> {
  if (mode === 'day') return { key, title: dayTitle(first, now), entries };
  if (mode === 'month') return { key, title: monthTitle(first), summary: groupSummary(entries), entries };
  const start = startOfISOWeek(first);
  return {
    key,
    title: `Неделя ${getISOWeek(first)}`,
    subtitle: weekRange(start),
    summary: groupSummary(entries),
    monthKey: format(start, 'yyyy-MM'),
    monthTitle: monthTitle(start),
    entries,
  };
}

/**
 * The timeline: entries grouped by the local day, ISO week or month of their
 * entry date, groups in the order of their first entry and entries in list
 * order. `now` decides "Сегодня" and "Вчера".
 */
export function groupTimeline<T extends TimelineEntry>(entries: readonly T[], mode: GroupMode, now: Date): TimelineGroup<T>[] {
  const groups = new Map<string, { first: Date; entries: T[] }>();
  for (const entry of entries) {
    const date = new Date(entry.entryDate ?? entry.updatedAt);
    const key = Number.isNaN(date.getTime()) ? 'unknown' : groupKey(date, mode);
    const group = groups.get(key);
    if (group) group.entries.push(entry);
    else groups.set(key, { first: date, entries: [entry] });
  }
  return [...groups.entries()].map(([key, group]) =>
    key === 'unknown' ? { key, title: 'Без даты', entries: group.entries } : describe(key, group.first, mode, now, group.entries),
  );
}

/** The time of a card (its entry date): "HH:mm" today, else day, short month, comma and time. */
export function cardTime(at: string, now: Date): string {
  const date = new Date(at);
  if (Number.isNaN(date.getTime())) return '';
  const time = format(date, 'HH:mm');
  return isSameDay(date, now) ? time : `${dayAndShortMonth(date)}, ${time}`;
}
