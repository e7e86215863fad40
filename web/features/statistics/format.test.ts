import { describe, expect, test } from 'vitest';
import {
  formatCompact,
  formatDayNumeric,
  formatDayShort,
  formatDecimal,
  formatHour,
  formatHourRange,
  formatInteger,
  formatPercent,
  formatRange,
  formatSignedPercent,
  weekdayName,
  weekdayOfDay,
} from './format';

// Intl writes a no-break space in ru-RU groups and before the percent sign.
const spaces = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');

describe('number formats (ru-RU)', () => {
  test.each([
    ['formatInteger groups digits and keeps up to 3 decimals', formatInteger(1234567.12345), '1 234 567,123'],
    ['formatDecimal keeps one decimal', formatDecimal(2.46), '2,5'],
    ['formatDecimal drops a zero decimal', formatDecimal(3), '3'],
    ['formatCompact abbreviates thousands', formatCompact(1234), '1,2 тыс.'],
    ['formatCompact abbreviates millions', formatCompact(2_500_000), '2,5 млн'],
    ['formatCompact leaves small numbers', formatCompact(999), '999'],
    ['formatPercent reads a percentage', formatPercent(45.6), '46 %'],
    ['formatPercent of 0', formatPercent(0), '0 %'],
  ])('%s', (_name, actual, expected) => {
    expect(spaces(actual)).toBe(expected);
  });

  test.each([
    [12.4, '+12%'],
    [-5.5, '-5%'],
    [0.4, '0%'],
    [-0.4, '0%'],
    [1234.2, '+1 234%'],
  ])('formatSignedPercent(%d) is %s', (value, expected) => {
    expect(spaces(formatSignedPercent(value))).toMatch(new RegExp(`^${expected.replace('+', '\\+').replace('-', '[-\u2212]')}$`));
  });
});

describe('day formats read the string as a calendar date, never shifted by the zone', () => {
  test.each([
    ['2026-12-14', '14 дек.', '14.12'],
    ['2026-01-01', '01 янв.', '01.01'],
    ['2024-02-29', '29 февр.', '29.02'],
    ['2026-02-30', '2026-02-30', '30.02'],
    ['вчера', 'вчера', 'вчера'],
    ['', '', ''],
  ])('%s → short %s, numeric %s', (day, short, numeric) => {
    expect(formatDayShort(day)).toBe(short);
    expect(formatDayNumeric(day)).toBe(numeric);
  });

  test('a range of one day is that day alone, else both days joined', () => {
    expect(formatRange('2026-12-14', '2026-12-14')).toBe('14 дек.');
    expect(formatRange('2026-12-08', '2026-12-14')).toBe('08 дек. – 14 дек.');
  });

  test.each([
    ['2026-12-14', 1, 'Понедельник'],
    ['2026-12-19', 6, 'Суббота'],
    ['2026-12-20', 7, 'Воскресенье'],
    ['2026-13-01', 1, 'Понедельник'],
    ['не дата', 1, 'Понедельник'],
  ])('%s is weekday %i (%s)', (day, weekday, name) => {
    expect(weekdayOfDay(day)).toBe(weekday);
    expect(weekdayName(weekdayOfDay(day))).toBe(name);
  });

  test('a weekday number outside 1-7 has no name', () => {
    expect(weekdayName(0)).toBe('');
    expect(weekdayName(8)).toBe('');
  });
});

describe('hours', () => {
  test.each([
    [0, '00:00', '00:00–01:00'],
    [9.9, '09:00', '09:00–10:00'],
    [23, '23:00', '23:00–24:00'],
    [25, '23:00', '23:00–24:00'],
    [-3, '00:00', '00:00–01:00'],
    [Number.NaN, '--:00', '--:00'],
    [Number.POSITIVE_INFINITY, '--:00', '--:00'],
  ])('hour %d → %s, range %s', (hour, single, range) => {
    expect(formatHour(hour)).toBe(single);
    expect(formatHourRange(hour)).toBe(range);
  });
});
