import { yearsAgoLabel } from './OnThisDayCard';

test.each([
  [1, 'Год назад'],
  [2, '2 года назад'],
  [4, '4 года назад'],
  [5, '5 лет назад'],
  [11, '11 лет назад'],
  [21, '21 год назад'],
  [22, '22 года назад'],
])('%i → %s', (years, label) => {
  expect(yearsAgoLabel(years)).toBe(label);
});
