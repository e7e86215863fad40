import { Editor } from '../editor/Editor';
import type { Annotation, Block, DocRange, NoteDocument } from '../model/types';
import { defaultEditorPlugins } from '../plugins/defaults';

const range = (a: [string, number], h: [string, number]): DocRange => ({
  anchor: { blockId: a[0], offset: a[1] },
  head: { blockId: h[0], offset: h[1] },
});

function highlight(id: string, r: DocRange, color = 'green'): Annotation {
  return { id, type: 'highlight', attrs: { color }, range: r };
}

function editorWith(annotations: Annotation[] = [], cross: Annotation[] = []) {
  const block = (id: string, text: string): Block => ({
    id, type: 'paragraph', attrs: {}, content: [{ text, marks: [] }], children: [], annotations: [],
  });
  const doc: NoteDocument = { id: 'd', version: 1, blocks: [block('a', 'The quick brown fox'), block('b', 'jumps over')], crossBlockAnnotations: cross };
  doc.blocks[0].annotations = annotations;
  return new Editor({ doc, plugins: defaultEditorPlugins() });
}

const erase = (editor: Editor, r: DocRange) =>
  editor.dispatch({ type: 'gesture:highlightErase', params: { range: r, attributes: {} }, source: 'user' });

const summary = (list: Annotation[]) =>
  list.map((a) => `${a.attrs.color} ${a.range.anchor.blockId}${a.range.anchor.offset}-${a.range.head.blockId}${a.range.head.offset}`);

describe('gesture:highlightDraw', () => {
  test('stores the stroke as drawn, across blocks among the cross-block annotations', () => {
    const editor = editorWith();
    expect(editor.commitGesture('highlightDraw', range(['a', 10], ['a', 3]), { color: 'pink' })).toBe(true);
    expect(editor.commitGesture('highlightDraw', range(['b', 2], ['a', 5]), {})).toBe(true);
    expect(summary(editor.doc.blocks[0].annotations)).toEqual(['pink a10-a3']);
    expect(summary(editor.doc.crossBlockAnnotations)).toEqual(['yellow b2-a5']);
  });

  test.each([
    ['an empty range', { range: range(['a', 4], ['a', 4]) }],
    ['no range', {}],
  ])('%s adds nothing', (_name, params) => {
    const editor = editorWith();
    expect(editor.dispatch({ type: 'gesture:highlightDraw', params, source: 'user' })).toBe(false);
    expect(editor.canUndo).toBe(false);
  });
});

describe('gesture:highlightErase', () => {
  test('erasing the middle leaves two pieces with new ids; one undo brings the whole back', () => {
    const editor = editorWith([highlight('h', range(['a', 9], ['a', 2]))]);
    expect(erase(editor, range(['a', 6], ['a', 4]))).toBe(true);
    const pieces = editor.doc.blocks[0].annotations;
    expect(summary(pieces)).toEqual(['green a2-a4', 'green a6-a9']);
    expect(new Set(pieces.map((a) => a.id)).has('h')).toBe(false);
    expect(pieces[0].id).not.toBe(pieces[1].id);
    editor.undo();
    expect(editor.doc.blocks[0].annotations).toEqual([highlight('h', range(['a', 9], ['a', 2]))]);
  });

  test('a range over the whole highlight removes it; overlapping ends keep the outer parts', () => {
    const editor = editorWith([highlight('h1', range(['a', 2], ['a', 9])), highlight('h2', range(['a', 12], ['a', 16]), 'blue')]);
    expect(erase(editor, range(['a', 0], ['a', 14]))).toBe(true);
    expect(summary(editor.doc.blocks[0].annotations)).toEqual(['blue a14-a16']);
  });

  test('a piece of a cross-block highlight that lies in one block is filed in that block', () => {
    const editor = editorWith([], [highlight('x', range(['b', 6], ['a', 4]))]);
    expect(erase(editor, range(['a', 10], ['b', 0]))).toBe(true);
    expect(summary(editor.doc.blocks[0].annotations)).toEqual(['green a4-a10']);
    expect(summary(editor.doc.blocks[1].annotations)).toEqual(['green b0-b6']);
    expect(editor.doc.crossBlockAnnotations).toEqual([]);
  });

  test.each([
    ['touches no highlight', range(['a', 10], ['a', 12])],
    ['only meets its edge', range(['a', 9], ['a', 12])],
    ['is empty', range(['a', 5], ['a', 5])],
  ])('a range that %s changes nothing and leaves no undo entry', (_name, r) => {
    const editor = editorWith([highlight('h', range(['a', 2], ['a', 9]))]);
    const before = editor.doc;
    expect(erase(editor, r)).toBe(false);
    expect(editor.doc).toBe(before);
    expect(editor.canUndo).toBe(false);
  });
});
