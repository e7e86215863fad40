import { collapsedSelection, createDocument, serializeDocument, type Annotation, type Block, type EditorSelection } from '../model';
import { Editor } from '../editor';
import { defaultEditorPlugins } from '../plugins';
import { marksAtSelection, orderedEnds } from '.';
import { paragraph as para } from '../test-fixtures';

const bold = { type: 'bold' };
const range = (a: [string, number], h: [string, number]): EditorSelection => ({
  anchor: { blockId: a[0], offset: a[1] },
  head: { blockId: h[0], offset: h[1] },
  isCollapsed: a[0] === h[0] && a[1] === h[1],
});
function editorWith(blocks: Block[], selection: EditorSelection, cross: Annotation[] = []) {
  const editor = new Editor({ doc: { ...createDocument(blocks, 'd'), crossBlockAnnotations: cross }, selection, plugins: defaultEditorPlugins() });
  const run = (type: string, params: Record<string, unknown> = {}) => editor.dispatch({ type, params, source: 'user' });
  return { editor, run, texts: () => editor.doc.blocks.map((b) => b.content.map((r) => r.text).join('')) };
}

describe('selection helpers', () => {
  const doc = createDocument([para('a', 'ab', { type: 'blockquote', children: [para('a1', 'cd')] }), para('b', 'ef')], 'd');
  it.each([
    ['a later anchor block', range(['b', 0], ['a1', 1]), ['a1', 'b']],
    ['a reversed range in one block', range(['a', 2], ['a', 0]), ['a', 'a']],
    ['a missing block', range(['zz', 2], ['a', 0]), ['zz', 'a']],
  ])('orders %s', (_name, selection, expected) => {
    expect(orderedEnds(selection, doc).map((p) => p.blockId)).toEqual(expected);
  });

  it('takes the marks of the earlier run at a boundary', () => {
    const marked = createDocument([para('a', '', { content: [{ text: 'ab', marks: [bold] }, { text: 'cd', marks: [] }] })], 'd');
    expect(marksAtSelection(collapsedSelection('a', 2), marked)).toEqual([bold]);
    expect(marksAtSelection(collapsedSelection('a', 3), marked)).toEqual([]);
    expect(marksAtSelection(collapsedSelection('a', 9), marked)).toEqual([]);
  });
});

describe('text commands', () => {
  it('types over a range across three blocks and undoes and redoes it', () => {
    const { editor, run, texts } = editorWith([para('A', 'hello'), para('B', 'middle'), para('C', 'world')], range(['A', 2], ['C', 3]));
    const before = serializeDocument(editor.doc);
    const seen: string[][] = [];
    editor.onDocChanged(({ transaction }) => seen.push(transaction.steps.map((s) => s.type)));
    expect(run('insertText', { text: 'x' })).toBe(true);
    expect(seen[0]).toEqual(['deleteText', 'deleteBlock', 'deleteText', 'mergeBlocks', 'insertText']);
    expect(texts()).toEqual(['hexld']);
    expect(editor.selection).toEqual(collapsedSelection('A', 3));
    editor.undo();
    expect(serializeDocument({ ...editor.doc, version: 1 })).toBe(before);
    editor.redo();
    expect(texts()).toEqual(['hexld']);
  });

  it.each([
    ['Backspace at the start of the first block', 'deleteBackward', collapsedSelection('a', 0)],
    ['Delete at the end of the last block', 'deleteForward', collapsedSelection('b', 2)],
    ['typing nothing', 'insertText', collapsedSelection('a', 0)],
    ['Enter in a missing block', 'splitBlock', collapsedSelection('zz', 0)],
    ['toggling a mark at a caret', 'toggleMark', collapsedSelection('a', 1)],
  ])('%s does not apply', (_name, type, selection) => {
    const { editor, run } = editorWith([para('a', 'ab'), para('b', 'cd')], selection);
    expect(run(type, { markType: 'bold' })).toBe(false);
    expect(editor.doc.version).toBe(1);
    expect(editor.canUndo).toBe(false);
  });

  it.each<[string, string, EditorSelection, string[], EditorSelection]>([
    ['Backspace in text', 'deleteBackward', collapsedSelection('b', 1), ['ab', 'd'], collapsedSelection('b', 0)],
    ['Backspace at a block start', 'deleteBackward', collapsedSelection('b', 0), ['abcd'], collapsedSelection('a', 2)],
    ['Delete in text', 'deleteForward', collapsedSelection('a', 0), ['b', 'cd'], collapsedSelection('a', 0)],
    ['Delete at a block end', 'deleteForward', collapsedSelection('a', 2), ['abcd'], collapsedSelection('a', 2)],
    ['Backspace over a selection', 'deleteBackward', range(['b', 1], ['a', 1]), ['ad'], collapsedSelection('a', 1)],
    ['Enter inside a selection', 'splitBlock', range(['a', 1], ['a', 2]), ['a', 'b', 'cd'], collapsedSelection('?', 0)],
  ])('%s', (_name, type, selection, expected, caret) => {
    const { editor, run, texts } = editorWith([para('a', 'ab'), para('b', 'cd')], selection);
    expect(run(type)).toBe(true);
    expect(texts()).toEqual(expected);
    if (caret.anchor.blockId === '?') expect(editor.selection.anchor.blockId).toBe(editor.doc.blocks[1].id);
    else expect(editor.selection).toEqual(caret);
  });

  it('never cuts a surrogate pair in half', () => {
    const { run, texts } = editorWith([para('a', 'a😀b')], collapsedSelection('a', 3));
    run('deleteBackward');
    expect(texts()).toEqual(['ab']);
    const forward = editorWith([para('a', 'a😀b')], collapsedSelection('a', 1));
    forward.run('deleteForward');
    expect(forward.texts()).toEqual(['ab']);
  });

  it('merges a todo item into the paragraph before it, losing its type', () => {
    const { editor, run } = editorWith([para('p', 'ab'), para('t', 'cd', { type: 'todo-item', attrs: { checked: true } })], collapsedSelection('t', 0));
    run('deleteBackward');
    expect(editor.doc.blocks).toMatchObject([{ id: 'p', type: 'paragraph', content: [{ text: 'abcd' }] }]);
    expect(editor.selection).toEqual(collapsedSelection('p', 2));
  });

  it('undo of Backspace at a heading start brings back the heading with its children', () => {
    const quote = para('q', 'Quote', { type: 'blockquote', attrs: { tone: 'x' }, children: [para('q1', 'inner')] });
    const { editor, run } = editorWith([para('p', 'ab'), quote, para('h', 'Head', { type: 'heading', attrs: { level: 2 } })], collapsedSelection('q', 0));
    const before = serializeDocument(editor.doc);
    run('deleteBackward');
    editor.updateSelection(collapsedSelection('h', 0));
    run('deleteBackward');
    expect(editor.doc.blocks.map((b) => b.id)).toEqual(['p']);
    editor.undo();
    editor.undo();
    expect(serializeDocument({ ...editor.doc, version: 1 })).toBe(before);
  });

  it('keeps a highlight on its word while typing before it', () => {
    const highlight: Annotation = { id: 'h', type: 'highlight', attrs: { color: 'yellow' }, range: { anchor: { blockId: 'a', offset: 4 }, head: { blockId: 'a', offset: 9 } } };
    const { editor, run } = editorWith([para('a', 'the quick fox', { annotations: [highlight] })], collapsedSelection('a', 0));
    for (const ch of 'so ') run('insertText', { text: ch });
    const { anchor, head } = editor.doc.blocks[0].annotations[0].range;
    expect(editor.doc.blocks[0].content[0].text.slice(anchor.offset, head.offset)).toBe('quick');
    run('deleteBackward');
    expect(editor.doc.blocks[0].annotations[0].range.anchor.offset).toBe(6);
  });

  it('keeps Backspace working after a cross-block highlight\'s block is merged away', () => {
    const cross: Annotation = { id: 'x', type: 'highlight', attrs: { color: 'blue' }, range: { anchor: { blockId: 'a', offset: 1 }, head: { blockId: 'b', offset: 1 } } };
    const { editor, run, texts } = editorWith([para('a', 'ab'), para('b', 'cd'), para('c', 'ef')], collapsedSelection('b', 0), [cross]);
    expect(run('deleteBackward')).toBe(true);
    expect(editor.doc.crossBlockAnnotations).toEqual([]);
    expect(editor.doc.blocks[0].annotations[0].range.head).toEqual({ blockId: 'a', offset: 3 });
    expect(run('deleteBackward')).toBe(true);
    expect(texts()).toEqual(['acd', 'ef']);
    editor.updateSelection(collapsedSelection('c', 0));
    expect(run('deleteBackward')).toBe(true);
    expect(texts()).toEqual(['acdef']);
    editor.undo();
    editor.undo();
    editor.undo();
    expect(editor.doc.crossBlockAnnotations).toEqual([cross]);
  });
});

describe('formatting and annotation commands', () => {
  const runs = () => [{ text: 'ab', marks: [bold] }, { text: 'cd', marks: [] }];

  it.each([
    ['anchored in bold text removes bold from the range', range(['a', 0], ['a', 4]), [{ text: 'abcd', marks: [] }]],
    ['anchored in plain text adds bold to the range', range(['a', 3], ['a', 1]), [{ text: 'abc', marks: [bold] }, { text: 'd', marks: [] }]],
  ])('toggleMark %s, and undo restores the formatting', (_name, selection, expected) => {
    const { editor, run } = editorWith([para('a', '', { content: runs() })], selection);
    run('toggleMark', { markType: 'bold' });
    expect(editor.doc.blocks[0].content).toEqual(expected);
    editor.undo();
    expect(editor.doc.blocks[0].content).toEqual(runs());
  });

  it('changes the block named by blockId, keeping folding', () => {
    const { editor, run } = editorWith([para('a', 'x'), para('b', 'y', { attrs: { collapsed: true, summary: 'y' } })], collapsedSelection('a', 0));
    expect(run('setBlockType', { blockType: 'heading', attrs: { level: 3 }, blockId: 'b' })).toBe(true);
    expect(editor.doc.blocks[1]).toMatchObject({ type: 'heading', attrs: { level: 3, collapsed: true, summary: 'y' } });
    expect(editor.doc.blocks[0].type).toBe('paragraph');
  });

  it('replaces "[[query" by a linked title that typing continues', () => {
    const { editor, run } = editorWith([para('a', '', { content: [{ text: 'see [[Pla', marks: [bold] }] })], collapsedSelection('a', 9));
    expect(run('insertNoteLink', { noteId: 'n1', noteTitle: 'Plugin System', replaceFrom: 4, replaceTo: 9 })).toBe(true);
    expect(editor.selection).toEqual(collapsedSelection('a', 17));
    run('insertText', { text: 's' });
    const link = { type: 'noteLink', attrs: { noteId: 'n1', noteTitle: 'Plugin System' } };
    expect(editor.doc.blocks[0].content).toEqual([{ text: 'see ', marks: [bold] }, { text: 'Plugin Systems', marks: [link] }]);
    expect(run('insertNoteLink', { noteId: 'n1', noteTitle: '' })).toBe(false);
  });

  it('adds and removes annotations without moving the selection', () => {
    const { editor, run } = editorWith([para('a', 'abc'), para('b', 'def')], collapsedSelection('a', 1));
    run('addAnnotation', { annotationType: 'comment', range: range(['a', 0], ['b', 2]), attributes: { commentId: 'c1' } });
    expect(editor.doc.crossBlockAnnotations).toMatchObject([{ type: 'comment', attrs: { commentId: 'c1' } }]);
    expect(editor.selection).toEqual(collapsedSelection('a', 1));
    expect(run('addAnnotation', { annotationType: 'comment', range: range(['a', 0], ['a', 1]) })).toBe(false);
    expect(run('removeAnnotation', { annotationId: editor.doc.crossBlockAnnotations[0].id })).toBe(true);
    expect(editor.doc.crossBlockAnnotations).toEqual([]);
  });
});
