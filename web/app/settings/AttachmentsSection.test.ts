import { expect, test } from 'vitest';
import { bytesText } from './AttachmentsSection';

test.each([
  [0, '0 Б'],
  [1023, '1023 Б'],
  [1024, '1,0 КиБ'],
  [1536, '1,5 КиБ'],
  [10 * 1024 * 1024, '10 МиБ'],
  [3.44 * 1024 * 1024, '3,4 МиБ'],
  [5 * 1024 ** 4, '5120 ГиБ'],
])('%d bytes read as %s', (bytes, text) => {
  expect(bytesText(bytes)).toBe(text);
});
