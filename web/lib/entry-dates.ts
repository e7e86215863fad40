import { format, isSameDay } from 'date-fns';
import { ru } from 'date-fns/locale';

/** A note's entry date as its header shows it: "4 января 2027, понедельник". */
export function entryDateLabel(date: Date): string {
  return format(date, 'd MMMM yyyy, EEEE', { locale: ru });
}

/** The title of a new note of the day: "4 января, понедельник". */
export function todayNoteTitle(date: Date): string {
  return format(date, 'd MMMM, EEEE', { locale: ru });
}

/** Whether an ISO time falls on the local day of `now`; false for text that is not a time. */
export function isOnLocalDay(iso: string | undefined, now: Date): boolean {
  if (iso === undefined) return false;
  const date = new Date(iso);
  return !Number.isNaN(date.getTime()) && isSameDay(date, now);
}

/** The local date and time of an ISO time as a `datetime-local` input reads it ("2027-01-04T09:30"). */
export function toLocalInputValue(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : format(date, "yyyy-MM-dd'T'HH:mm");
}

/** The ISO time of a `datetime-local` value, read in the local zone; null when it is not one. */
export function fromLocalInputValue(value: string): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(value);
  if (match === null) return null;
  const [, year, month, day, hour, minute] = match.map(Number) as [number, number, number, number, number, number];
  const date = new Date(year, month - 1, day, hour, minute);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date.toISOString();
}

/** A local day (`YYYY-MM-DD`) as "4 января 2027"; the text itself when it is not one. */
export function entryDayLabel(day: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (match === null) return day;
  return format(new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])), 'd MMMM yyyy', { locale: ru });
}
