import { extractPlainText } from '.';

const doc = (...blocks: unknown[]) => ({ id: 'd', version: 1, blocks, crossBlockAnnotations: [] });
const para = (text: string, children: unknown[] = []) => ({ id: text, type: 'paragraph', attrs: {}, content: [{ text, marks: [] }], children, annotations: [] });

describe('extractPlainText', () => {
  const envelope = { format: 'kov.document', version: 1, document: doc(para('  Hello   world '), para('')) };
  it.each<[string, unknown, Parameters<typeof extractPlainText>[1], string]>([
    ['an envelope', envelope, {}, 'Hello world'],
    ['an envelope with a limit', envelope, { limit: 5 }, 'Hello'],
    ['the JSON text of an envelope', JSON.stringify(envelope), {}, 'Hello world'],
    ['nested blocks', doc(para('First'), para('Second', [para('Sub')])), {}, 'First\nSecond\nSub'],
    ['blocks with inlines', { blocks: [{ inlines: [{ text: 'a' }, { text: 'b' }] }, 'junk', { content: [5, { text: 'c' }] }] }, {}, 'ab\nc'],
    ['normalised whitespace', doc(para('one'), para('two')), { normalizeWhitespace: true }, 'one two'],
    ['text that is not JSON', '  not json ', {}, 'not json'],
    ['a number', 42, {}, ''],
    ['a list', ['a'], {}, ''],
    ['the JSON text of a number', '42', {}, ''],
    ['null', null, {}, ''],
    ['a raw text marker', { __kov_raw__: true, text: ' raw  text ' }, {}, 'raw  text'],
    ['an object without blocks', { a: 1 }, {}, '{"a":1}'],
  ])('reads %s', (_name, value, options, expected) => {
    expect(extractPlainText(value, options)).toBe(expected);
  });
});
