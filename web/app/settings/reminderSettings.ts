/** The writing reminder as the profile settings keep it. */
export interface ReminderSetting {
  readonly enabled: boolean;
  /** Local time, "HH:MM". */
  readonly time: string;
  /** ISO weekdays, 1 = Monday … 7 = Sunday, ascending. */
  readonly weekdays: readonly number[];
  /** The zone the time is read in. */
  readonly tz: string;
}

/** Monday to Sunday as the section shows them. */
export const WEEKDAY_LABELS = ['Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб', 'Вс'] as const;

/** Off, at 21:00 every day, until the user chooses. */
export function defaultReminder(tz: string): ReminderSetting {
  return { enabled: false, time: '21:00', weekdays: [1, 2, 3, 4, 5, 6, 7], tz };
}

/**
 * The reminder of the profile settings, leniently: a missing or malformed
 * member is the default (off); a reminder without `enabled` is on.
 */
export function readReminder(settings: Record<string, unknown> | null | undefined, tz: string): ReminderSetting {
  const value = settings?.['reminder'];
  const fallback = defaultReminder(tz);
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return fallback;
  const record = value as Record<string, unknown>;
  const time = typeof record.time === 'string' && /^([01]\d|2[0-3]):[0-5]\d$/.test(record.time) ? record.time : fallback.time;
  const days = Array.isArray(record.weekdays) ? record.weekdays.filter((day): day is number => Number.isInteger(day) && day >= 1 && day <= 7) : [];
  const weekdays = days.length > 0 ? [...new Set(days)].sort((a, b) => a - b) : fallback.weekdays;
  return {
    enabled: record.enabled !== false,
    time,
    weekdays,
    tz: typeof record.tz === 'string' && record.tz !== '' ? record.tz : tz,
  };
}

/** The weekdays with one day turned on or off; the last day cannot be turned off (null). */
export function toggleWeekday(weekdays: readonly number[], day: number): readonly number[] | null {
  if (weekdays.includes(day)) return weekdays.length === 1 ? null : weekdays.filter((other) => other !== day);
  return [...weekdays, day].sort((a, b) => a - b);
}
