import { useState } from 'react';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { updateSettingsMutation } from '../../api';
import { browserTimeZone } from '../../features/statistics/periods';
import { cx } from '../shared';
import { useAuthController } from '../session';
import { readReminder, toggleWeekday, WEEKDAY_LABELS, type ReminderSetting } from './reminderSettings';

/** Asks the browser to show reminders as system notifications (never in the desktop window, which shows its own). */
function askForBrowserNotifications(): void {
  if (typeof window === 'undefined' || !('Notification' in window) || '__KOV_DESKTOP__' in window) return;
  if (Notification.permission === 'default') void Notification.requestPermission().catch(() => undefined);
}

/**
 * "Напоминание": on or off, the time and the weekdays of the writing
 * reminder; each change is saved to the profile at once (in this browser's
 * zone). The last weekday cannot be turned off.
 */
export function ReminderSection() {
  const { user } = useAuthController();
  const queryClient = useQueryClient();
  const mutation = useMutation(updateSettingsMutation(queryClient));
  const [message, setMessage] = useState<string | null>(null);
  const zone = browserTimeZone() ?? 'UTC';
  const reminder = readReminder(user?.settings ?? null, zone);

  const save = (next: ReminderSetting) => {
    setMessage(null);
    mutation.mutate({ reminder: { ...next, tz: zone, weekdays: [...next.weekdays] } });
  };

  return (
    <div className="flex flex-col gap-3">
      <label className="flex items-center gap-2 text-sm text-ink-strong">
        <input
          type="checkbox"
          checked={reminder.enabled}
          onChange={(event) => {
            if (event.target.checked) askForBrowserNotifications();
            save({ ...reminder, enabled: event.target.checked });
          }}
        />
        Напоминать записать день
      </label>
      <label className="flex items-center gap-2 text-sm text-ink">
        Время
        <input
          type="time"
          value={reminder.time}
          disabled={!reminder.enabled}
          onChange={(event) => {
            if (/^\d{2}:\d{2}$/.test(event.target.value)) save({ ...reminder, time: event.target.value });
          }}
          className="kov-entry-date-input"
        />
      </label>
      <div role="group" aria-label="Дни недели" className="flex flex-wrap gap-1">
        {WEEKDAY_LABELS.map((label, index) => {
          const day = index + 1;
          const on = reminder.weekdays.includes(day);
          return (
            <button
              key={label}
              type="button"
              aria-pressed={on}
              disabled={!reminder.enabled}
              onClick={() => {
                const weekdays = toggleWeekday(reminder.weekdays, day);
                if (weekdays === null) setMessage('Нужен хотя бы один день.');
                else save({ ...reminder, weekdays });
              }}
              className={cx('kov-reminder-day', on && 'kov-reminder-day-on')}
            >
              {label}
            </button>
          );
        })}
      </div>
      {message ? <p className="text-xs text-ink-soft">{message}</p> : null}
      {mutation.isError ? (
        <p role="alert" className="text-xs text-[#b65a6b]">
          Не удалось сохранить напоминание.
        </p>
      ) : null}
    </div>
  );
}
