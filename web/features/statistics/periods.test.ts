import { describe, expect, test } from 'vitest';
import { browserTimeZone, periodRange, periodRequest, statsPeriods } from './periods';

// Run under TZ=America/New_York and TZ=Asia/Tokyo too: "today" is the user's
// local date, whatever the UTC date is at that instant.

describe('periodRange', () => {
  // Local wall-clock times: the Date constructor with parts reads them in the run's zone.
  test.each([
    ['7', new Date(2026, 11, 14, 12, 0), '2026-12-08', '2026-12-14'],
    ['1', new Date(2026, 11, 14, 12, 0), '2026-12-14', '2026-12-14'],
    ['30', new Date(2026, 2, 1, 9, 0), '2026-01-31', '2026-03-01'],
    ['90', new Date(2026, 11, 31, 23, 0), '2026-10-03', '2026-12-31'],
    ['unknown', new Date(2026, 11, 14, 12, 0), '2026-11-15', '2026-12-14'],
    ['7', new Date(2027, 0, 3, 12, 0), '2026-12-28', '2027-01-03'],
    ['365', new Date(2027, 0, 4, 12, 0), '2026-01-05', '2027-01-04'],
    ['365', new Date(2024, 11, 31, 12, 0), '2024-01-02', '2024-12-31'],
    ['all', new Date(2027, 0, 4, 12, 0), '', '2027-01-04'],
  ])('period %s at %s local', (id, now, from, to) => {
    expect(periodRange(id, now)).toEqual({ from, to });
  });

  test.each([
    ['just after local midnight', new Date(2026, 11, 14, 0, 30), '2026-12-14'],
    ['just before local midnight', new Date(2026, 11, 14, 23, 30), '2026-12-14'],
  ])('today is the local date %s, not the UTC one', (_name, now, today) => {
    expect(periodRange('1', now)).toEqual({ from: today, to: today });
  });

  test('across a daylight-saving change the range still counts calendar days', () => {
    expect(periodRange('7', new Date(2026, 2, 10, 12, 0))).toEqual({ from: '2026-03-04', to: '2026-03-10' });
    expect(periodRange('7', new Date(2026, 10, 3, 12, 0))).toEqual({ from: '2026-10-28', to: '2026-11-03' });
  });
});

test('the periods offered, in order', () => {
  expect(statsPeriods.map((period) => [period.id, period.label, period.days])).toEqual([
    ['1', 'Сегодня', 1],
    ['7', '7 дней', 7],
    ['30', '30 дней', 30],
    ['90', '90 дней', 90],
    ['365', 'Год', 365],
    ['all', 'Всё время', null],
  ]);
});

test('the request carries the browser zone with the range', () => {
  const now = new Date(2026, 11, 14, 12, 0);
  expect(browserTimeZone()).toBe(Intl.DateTimeFormat().resolvedOptions().timeZone);
  expect(periodRequest('7', now)).toEqual({ from: '2026-12-08', to: '2026-12-14', tz: browserTimeZone() });
  // All time is asked for by name: the service knows the first note's day.
  expect(periodRequest('all', now)).toEqual({ from: '', to: '2026-12-14', tz: browserTimeZone(), period: 'all' });
});
