import { entryDateLabel, fromLocalInputValue, isOnLocalDay, toLocalInputValue, todayNoteTitle } from './entry-dates';

describe('entry dates', () => {
  test('the header and the title of the day name the Russian date and weekday', () => {
    const monday = new Date(2027, 0, 4, 9, 30);
    expect(entryDateLabel(monday)).toBe('4 января 2027, понедельник');
    expect(todayNoteTitle(monday)).toBe('4 января, понедельник');
  });

  test.each([
    ['2027-01-04T09:30', new Date(2027, 0, 4, 9, 30).toISOString()],
    ['2024-02-29T23:59', new Date(2024, 1, 29, 23, 59).toISOString()],
    ['2027-02-29T10:00', null],
    ['2027-01-04', null],
    ['', null],
  ])('the picker value %s reads as %s', (value, iso) => {
    expect(fromLocalInputValue(value)).toBe(iso);
    if (iso !== null) expect(toLocalInputValue(iso)).toBe(value);
  });

  test('a time is on the local day of now, or not', () => {
    const now = new Date(2027, 0, 4, 12, 0);
    expect(isOnLocalDay(new Date(2027, 0, 4, 0, 0).toISOString(), now)).toBe(true);
    expect(isOnLocalDay(new Date(2027, 0, 3, 23, 59).toISOString(), now)).toBe(false);
    expect(isOnLocalDay(undefined, now)).toBe(false);
    expect(isOnLocalDay('вчера', now)).toBe(false);
  });
});
