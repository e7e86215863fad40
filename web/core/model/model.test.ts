import {
  addMarkToRuns,
  createBlock,
  createDocument,
  deleteFromRuns,
  findBlock,
  flattenBlocks,
  generateId,
  insertIntoRuns,
  locateBlock,
  marksEqual,
  normalizeRuns,
  parseDocument,
  removeMarkFromRuns,
  serializeDocument,
  splitRuns,
  validateDocumentShape,
  DocumentValidationError,
  type Block,
  type TextRun,
} from '.';

const bold = { type: 'bold' };
const italic = { type: 'italic' };
const run = (text: string, ...marks: TextRun['marks']): TextRun => ({ text, marks });
const block = (id: string, text: string, children: Block[] = []): Block => ({
  id,
  type: 'paragraph',
  attrs: {},
  content: [run(text)],
  children,
  annotations: [],
});

describe('constructors and lookup', () => {
  it('creates an empty paragraph and a version-1 document', () => {
    const b = createBlock('paragraph');
    expect(b.content).toEqual([{ text: '', marks: [] }]);
    expect(b.children).toEqual([]);
    const doc = createDocument();
    expect(doc.version).toBe(1);
    expect(doc.blocks).toHaveLength(1);
    expect(doc.blocks[0].content).toEqual([{ text: '', marks: [] }]);
    expect(doc.crossBlockAnnotations).toEqual([]);
  });

  it('generates distinct lower-case UUIDs', () => {
    const a = generateId();
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    expect(generateId()).not.toBe(a);
  });

  it('walks nested blocks in document order', () => {
    const doc = createDocument([block('a', 'A', [block('a1', 'A1', [block('a11', 'A11')])]), block('b', 'B')]);
    expect(flattenBlocks(doc).map((b) => b.id)).toEqual(['a', 'a1', 'a11', 'b']);
    expect(findBlock(doc, 'a11')?.content[0].text).toBe('A11');
    const where = locateBlock(doc, 'a11');
    expect(where?.parent?.id).toBe('a1');
    expect(where?.indexInParent).toBe(0);
    expect(locateBlock(doc, 'b')?.parent).toBeUndefined();
    expect(findBlock(doc, 'zzz')).toBeUndefined();
  });
});

describe('run algebra', () => {
  it.each([
    ['insert at a run boundary joins the equal-marked run after', () => insertIntoRuns([run('a', bold), run('c')], 1, 'b'), [run('a', bold), run('bc')]],
    ['insert inside a run cuts it', () => insertIntoRuns([run('ac')], 1, 'b', [bold]), [run('a'), run('b', bold), run('c')]],
    ['insert past the end appends', () => insertIntoRuns([run('a')], 99, 'b', [bold]), [run('a'), run('b', bold)]],
    ['insert into an empty block', () => insertIntoRuns([run('')], 0, 'x'), [run('x')]],
    ['delete everything leaves one empty run', () => deleteFromRuns([run('ab', bold), run('cd')], 0, 4), [run('')]],
    ['delete across runs joins what is left', () => deleteFromRuns([run('ab'), run('cd', bold), run('ef')], 1, 5), [run('af')]],
    ['delete past the end is clipped', () => deleteFromRuns([run('abc')], 1, 99), [run('a')]],
    ['marks in another order are not merged', () => normalizeRuns([run('x', bold, italic), run('y', italic, bold)]), [run('x', bold, italic), run('y', italic, bold)]],
    ['normalising drops empty runs', () => normalizeRuns([run('', bold), run('a'), run('', italic)]), [run('a')]],
    ['adding a mark keeps an existing mark of that type', () =>
      addMarkToRuns([run('ab', { type: 'noteLink', attrs: { noteId: 'old' } })], 0, 2, { type: 'noteLink', attrs: { noteId: 'new' } }),
      [run('ab', { type: 'noteLink', attrs: { noteId: 'old' } })]],
    ['adding a mark cuts the covered part', () => addMarkToRuns([run('abcd')], 1, 3, bold), [run('a'), run('bc', bold), run('d')]],
    ['removing a mark removes every mark of its type', () =>
      removeMarkFromRuns([run('ab', bold), run('cd', bold, italic)], 0, 4, 'bold'), [run('ab'), run('cd', italic)]],
  ])('%s', (_name, act, expected) => {
    expect(act()).toEqual(expected);
  });

  it.each([
    [0, [run('')], [run('ab', bold), run('cd')]],
    [4, [run('ab', bold), run('cd')], [run('')]],
    [2, [run('ab', bold)], [run('cd')]],
    [3, [run('ab', bold), run('c')], [run('d')]],
  ])('splits at %i', (offset, before, after) => {
    expect(splitRuns([run('ab', bold), run('cd')], offset)).toEqual([before, after]);
  });

  it('compares mark attributes by their JSON text', () => {
    expect(marksEqual([{ type: 'link', attrs: { a: 1, b: 2 } }], [{ type: 'link', attrs: { a: 1, b: 2 } }])).toBe(true);
    expect(marksEqual([{ type: 'link', attrs: { a: 1, b: 2 } }], [{ type: 'link', attrs: { b: 2, a: 1 } }])).toBe(false);
    expect(marksEqual([{ type: 'link' }], [{ type: 'link', attrs: {} }])).toBe(false);
  });
});

describe('stored JSON', () => {
  const valid = () => ({
    id: 'd',
    version: 1,
    blocks: [
      {
        id: 'b',
        type: 'paragraph',
        attrs: {},
        content: [{ text: 'x', marks: [{ type: 'bold' }] }],
        children: [],
        annotations: [{ id: '', type: 'highlight', attrs: {}, range: { anchor: { blockId: 'b', offset: 0 }, head: { blockId: 'b', offset: 1 } } }],
      },
    ],
    crossBlockAnnotations: [],
  });

  it.each<[string, (v: ReturnType<typeof valid>) => unknown, string, string]>([
    ['a version given as text', (v) => ({ ...v, version: '1' }), 'root.version', "missing or invalid 'version'"],
    ['a null document', () => null, 'root', 'expected an object'],
    ['block attrs null', (v) => { (v.blocks[0] as Record<string, unknown>).attrs = null; return v; }, 'root.blocks[0].attrs', "missing or invalid 'attrs'"],
    ['a missing blocks list', (v) => ({ ...v, blocks: undefined }), 'root.blocks', "missing or invalid 'blocks'"],
    ['an empty block id', (v) => { v.blocks[0].id = ''; return v; }, 'root.blocks[0].id', "missing or invalid 'id'"],
    ['a mark without type', (v) => { v.blocks[0].content[0].marks = [{} as { type: string }]; return v; }, 'root.blocks[0].content[0].marks[0].type', "missing or invalid 'type'"],
    ['an offset given as text', (v) => { (v.blocks[0].annotations[0].range.head as Record<string, unknown>).offset = '1'; return v; },
      'root.blocks[0].annotations[0].range.head.offset', "missing or invalid 'offset'"],
    ['a run that is not an object', (v) => { (v.blocks[0].content as unknown[])[0] = 5; return v; }, 'root.blocks[0].content[0]', 'expected an object'],
  ])('rejects %s', (_name, change, path, problem) => {
    try {
      validateDocumentShape(change(valid()));
      expect.unreachable();
    } catch (error) {
      expect(error).toBeInstanceOf(DocumentValidationError);
      const e = error as DocumentValidationError;
      expect(e.name).toBe('DocumentValidationError');
      expect(e.path).toBe(path);
      expect(e.message).toBe(`Invalid document at ${path}: ${problem}`);
    }
  });

  it('accepts an empty annotation id and an empty content list, dropping unknown members', () => {
    const value = valid() as Record<string, unknown>;
    (value.blocks as Array<Record<string, unknown>>)[0].content = [];
    (value.blocks as Array<Record<string, unknown>>)[0].extra = 1;
    value.extra = true;
    const doc = validateDocumentShape(value);
    expect(doc.blocks[0].content).toEqual([]);
    expect(doc.blocks[0]).not.toHaveProperty('extra');
    expect(doc).not.toHaveProperty('extra');
  });

  it('serialises with members in order and reads the text back', () => {
    const doc = validateDocumentShape(valid());
    const json = serializeDocument({ ...doc, blocks: [{ ...doc.blocks[0], attrs: { gone: undefined } }] });
    expect(json.split('\n')[1]).toBe('  "id": "d",');
    expect(json).not.toContain('gone');
    expect(Object.keys(JSON.parse(json).blocks[0])).toEqual(['id', 'type', 'attrs', 'content', 'children', 'annotations']);
    expect(parseDocument(json)).toEqual({ ...doc, blocks: [{ ...doc.blocks[0], attrs: {} }] });
    expect(() => parseDocument('{nope')).toThrow(SyntaxError);
  });
});
