import type { Block } from '../model/types';
import { shouldInsertPeriod } from './shouldInsertPeriod';

const block = (text: string): Block => ({
  id: 'b', type: 'paragraph', attrs: {}, content: [{ text, marks: [] }], children: [], annotations: [],
});

test.each([
  ['Hi ', 3, true],
  ['1) ', 3, true],
  ['«цитата» ', 9, true],
  ['end" ', 5, true],
  ['Ёж ', 3, true],
  ['𝐀 ', 3, true], // a letter outside the basic plane
  ['  ', 2, false], // two spaces at the block start
  ['Hi. ', 4, false],
  ['Hi, ', 4, false],
  ['Hi', 2, false], // no space before the caret
  ['a ', 1, false],
  ['Hi ', 5, false], // offset past the text
  ['Hi there', 3, true], // text after the caret does not matter
])('%j at %i → %s', (text, offset, expected) => {
  expect(shouldInsertPeriod(block(text), offset)).toBe(expected);
});
