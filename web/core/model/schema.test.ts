import { Schema, type Block, type NoteDocument } from '.';

const para = (id: string, extra: Partial<Block> = {}): Block => ({
  id,
  type: 'paragraph',
  attrs: {},
  content: [{ text: 'text', marks: [] }],
  children: [],
  annotations: [],
  ...extra,
});
const doc = (blocks: Block[], cross: NoteDocument['crossBlockAnnotations'] = []): NoteDocument => ({
  id: 'd',
  version: 1,
  blocks,
  crossBlockAnnotations: cross,
});
const highlight = (anchor: string, head: string, type = 'highlight', attrs = {}) => ({
  id: 'h',
  type,
  attrs,
  range: { anchor: { blockId: anchor, offset: 0 }, head: { blockId: head, offset: 1 } },
});

describe('Schema', () => {
  it('registers the default types in order and refuses a taken name', () => {
    const schema = new Schema();
    expect(schema.allBlockTypes).toEqual(['paragraph', 'heading', 'code', 'blockquote', 'list-item', 'horizontal-rule', 'image']);
    expect(schema.allMarkTypes).toEqual(['bold', 'italic', 'code', 'underline', 'strikethrough', 'link', 'noteLink']);
    expect(schema.allAnnotationTypes).toEqual(['highlight', 'comment', 'entity-link']);
    expect(() => schema.registerBlock({ type: 'paragraph', content: 'inline', attrs: {} })).toThrow('Block type "paragraph" is already registered');
    expect(() => schema.registerMark({ type: 'bold', attrs: {} })).toThrow('Mark type "bold" is already registered');
    expect(() => schema.registerAnnotation({ type: 'comment', attrs: {}, crossBlock: true })).toThrow('Annotation type "comment" is already registered');
  });

  it('answers mark declarations', () => {
    const schema = new Schema();
    expect(schema.isMarkExcluded('bold', 'code')).toBe(true);
    expect(schema.isMarkExcluded('code', 'bold')).toBe(false);
    expect(schema.isMarkInclusive('noteLink')).toBe(false);
    expect(schema.isMarkInclusive('unknown')).toBe(true);
    expect(schema.canHaveChildren('list-item')).toBe(true);
    expect(schema.getAllowedChildren('list-item')).toEqual(['list-item']);
  });

  it.each<[string, NoteDocument, string[]]>([
    ['a valid document', doc([para('a')]), []],
    ['a paragraph with an unknown attribute', doc([para('a', { attrs: { foo: 1 } })]), []],
    ['a duplicate id', doc([para('a'), para('a')]), ['duplicate block id "a"']],
    ['an unknown type', doc([para('a', { type: 'table' })]), ['unknown block type "table" for block "a"']],
    ['a heading without level', doc([para('a', { type: 'heading' })]), ['block "a": missing required attribute "level"']],
    ['a void block with text', doc([para('a', { type: 'horizontal-rule' })]), ['void block "a" must not contain inline content']],
    ['children in a paragraph', doc([para('a', { children: [para('b')] })]), ['block "a" of type "paragraph" cannot have children']],
    ['a child type not allowed', doc([para('a', { type: 'list-item', children: [para('b')] })]), ['block "b" of type "paragraph" is not allowed inside "list-item"']],
    ['an unknown mark', doc([para('a', { content: [{ text: 'x', marks: [{ type: 'wavy' }] }] })]), ['block "a" segment 0: unknown mark type "wavy"']],
    ['a note link without note id', doc([para('a', { content: [{ text: 'x', marks: [{ type: 'noteLink' }] }] })]),
      ['block "a" segment 0 mark "noteLink": missing required attribute "noteId"']],
    ['an unknown annotation type', doc([para('a', { annotations: [highlight('a', 'a', 'sticker')] })]), ['block "a": unknown annotation type "sticker"']],
    ['a head naming a later block', doc([para('a', { annotations: [highlight('a', 'b')] }), para('b')]),
      ['block "a": unknown head block "b"']],
    ['an entity link across blocks', doc([para('a'), para('b')], [highlight('a', 'b', 'entity-link', { entityId: 'e' })]),
      ['document: annotation "entity-link" cannot span blocks']],
    ['a cross-block annotation naming a missing block', doc([para('a')], [highlight('a', 'gone')]), ['document: unknown head block "gone"']],
    ['a comment without its id', doc([para('a')], [highlight('a', 'a', 'comment')]), ['document annotation "comment": missing required attribute "commentId"']],
  ])('reports %s', (_name, document, errors) => {
    expect(new Schema().validateDocument(document)).toEqual(errors);
  });

  it('re-checks a block only when the block object is new', () => {
    const schema = new Schema();
    const a = para('a', { type: 'heading', attrs: { level: 1 } });
    expect(schema.validateDocument(doc([a]))).toEqual([]);
    const changed = { ...a, attrs: {} };
    expect(schema.validateDocument(doc([changed]))).toEqual(['block "a": missing required attribute "level"']);
    expect(schema.validateDocument(doc([a, { ...a }]))).toEqual(['duplicate block id "a"']);
  });

  it('checks a new registration against blocks it has seen before', () => {
    const schema = new Schema();
    const a = para('a', { type: 'todo-item' });
    expect(schema.validateDocument(doc([a]))).toEqual(['unknown block type "todo-item" for block "a"']);
    schema.registerBlock({ type: 'todo-item', content: 'inline', attrs: {} });
    expect(schema.validateDocument(doc([a]))).toEqual([]);
  });
});
