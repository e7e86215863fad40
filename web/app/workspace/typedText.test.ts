import { createBlock, createDocument } from '../../core';
import { appendTypedText, typesCharacter } from './typedText';

const paragraph = (text: string) => createBlock('paragraph', [{ text, marks: [] }]);

test.each([
  ['at the end of the last run', [paragraph('раз'), paragraph('два')], 'два!'],
  ['into an empty paragraph', [paragraph('')], '!'],
])('typed text goes %s', (_name, blocks, last) => {
  const document = appendTypedText(createDocument(blocks, 'n'), '!');
  expect(document.blocks.at(-1)!.content.map((run) => run.text).join('')).toBe(last);
  expect(document.blocks).toHaveLength(blocks.length);
});

test('a block without text gets a paragraph after it', () => {
  const document = appendTypedText(createDocument([createBlock('divider', [])].map((block) => ({ ...block, content: [] })), 'n'), 'x');
  expect(document.blocks.map((block) => block.type)).toEqual(['divider', 'paragraph']);
});

test.each([
  [{ key: 'я', ctrlKey: false, metaKey: false, altKey: false }, true],
  [{ key: ' ', ctrlKey: false, metaKey: false, altKey: false }, true],
  [{ key: 'Enter', ctrlKey: false, metaKey: false, altKey: false }, false],
  [{ key: 's', ctrlKey: true, metaKey: false, altKey: false }, false],
])('%j types a character: %s', (event, expected) => {
  expect(typesCharacter(event)).toBe(expected);
});
