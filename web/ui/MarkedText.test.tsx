import { render } from '@testing-library/react';
import { MarkedText, markedPieces } from './MarkedText';

describe('markedPieces', () => {
  test.each([
    ['no marks', 'день', [], [['день', false]]],
    ['one word inside', 'была встреча вчера', [[5, 12]], [['была ', false], ['встреча', true], [' вчера', false]]],
    ['marks out of order, at both ends', 'ab cd ef', [[6, 8], [0, 2]], [['ab', true], [' cd ', false], ['ef', true]]],
    ['overlapping and empty marks skipped', 'abcdef', [[0, 3], [2, 4], [5, 5]], [['abc', true], ['d', true], ['ef', false]]],
    ['marks past the end clipped', 'abc', [[1, 99], [50, 60]], [['a', false], ['bc', true]]],
    ['UTF-16 offsets around an astral character', '😀 слово', [[3, 8]], [['😀 ', false], ['слово', true]]],
  ] as const)('%s', (_, text, marks, expected) => {
    expect(markedPieces(text, marks).map((piece) => [piece.text, piece.marked])).toEqual(expected);
  });
});

test('MarkedText draws the found words as marks and keeps the whole text', () => {
  const { container } = render(
    <p>
      <MarkedText text="Встреча в офисе, потом встречались" marks={[[0, 7], [23, 34]]} />
    </p>,
  );
  expect(container.textContent).toBe('Встреча в офисе, потом встречались');
  expect(Array.from(container.querySelectorAll('mark')).map((mark) => mark.textContent)).toEqual(['Встреча', 'встречались']);
});
