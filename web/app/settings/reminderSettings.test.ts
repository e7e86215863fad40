import { readReminder, toggleWeekday } from './reminderSettings';

describe('the writing reminder setting', () => {
  test.each([
    ['nothing stored: off at 21:00 every day', undefined, { enabled: false, time: '21:00', weekdays: [1, 2, 3, 4, 5, 6, 7], tz: 'Europe/Moscow' }],
    ['a stored reminder is on unless it says otherwise', { reminder: { time: '08:30', weekdays: [5, 1, 1], tz: 'Asia/Tokyo' } }, { enabled: true, time: '08:30', weekdays: [1, 5], tz: 'Asia/Tokyo' }],
    ['switched off, keeping its time', { reminder: { time: '07:05', weekdays: [2], tz: 'UTC', enabled: false } }, { enabled: false, time: '07:05', weekdays: [2], tz: 'UTC' }],
    ['malformed parts fall back', { reminder: { time: '25:00', weekdays: [0, 9, 'x'] } }, { enabled: true, time: '21:00', weekdays: [1, 2, 3, 4, 5, 6, 7], tz: 'Europe/Moscow' }],
    ['not an object: the default', { reminder: 'утром' }, { enabled: false, time: '21:00', weekdays: [1, 2, 3, 4, 5, 6, 7], tz: 'Europe/Moscow' }],
  ])('%s', (_name, settings, expected) => {
    expect(readReminder(settings as Record<string, unknown> | undefined, 'Europe/Moscow')).toEqual(expected);
  });

  test('weekdays turn on in order, and the last one stays', () => {
    expect(toggleWeekday([1, 5], 3)).toEqual([1, 3, 5]);
    expect(toggleWeekday([1, 3, 5], 3)).toEqual([1, 5]);
    expect(toggleWeekday([2], 2)).toBeNull();
  });
});
