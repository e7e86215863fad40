import { collapsedSelection, createDocument } from '../model';
import { EditorStateBinding, HighlightModeBinding } from '.';
import { defaultEditorPlugins } from '../plugins';
import { paragraph as para } from '../test-fixtures';


function binding(text = 'hello world') {
  const b = new EditorStateBinding({ initialDoc: createDocument([para('a', text), para('b', 'next')], 'd'), plugins: defaultEditorPlugins() });
  const insert = (t: string) =>
    b.storedMarksAPI.dispatchInsertWithMarks(t, b.editor.selection, b.editor.doc, (marks, text) =>
      b.editor.dispatch({ type: 'insertText', params: { text, _marks: marks }, source: 'user' }),
    );
  return { b, insert };
}

describe('EditorStateBinding and stored marks', () => {
  it('follows the editor and tells its subscribers', () => {
    const { b } = binding();
    const told = vi.fn();
    b.subscribe(told);
    b.editor.updateSelection(collapsedSelection('a', 5));
    b.dispatch({ type: 'insertText', params: { text: '!' }, source: 'user' });
    expect(b.doc.blocks[0].content[0].text).toBe('hello! world');
    expect(b.selection.anchor.offset).toBe(6);
    expect(b.canUndo).toBe(true);
    expect(b.getBlockType()).toBe('paragraph');
    expect(told).toHaveBeenCalled();
    b.destroy();
    told.mockClear();
    b.editor.updateSelection(collapsedSelection('a', 0));
    expect(told).not.toHaveBeenCalled();
  });

  it('types with stored marks at a caret and keeps them while typing', () => {
    const { b, insert } = binding();
    b.editor.updateSelection(collapsedSelection('a', 5));
    b.toggleMark('bold');
    expect(b.isMarkActive('bold')).toBe(true);
    insert('X');
    insert('Y');
    expect(b.doc.blocks[0].content).toEqual([
      { text: 'hello', marks: [] },
      { text: 'XY', marks: [{ type: 'bold' }] },
      { text: ' world', marks: [] },
    ]);
    expect(b.storedMarksAPI.storedMarks).toEqual([{ type: 'bold' }]);
  });

  it.each([
    ['a click elsewhere', (b: EditorStateBinding) => b.editor.updateSelection(collapsedSelection('b', 1))],
    ['an undo', (b: EditorStateBinding) => b.undo()],
    ['Enter', (b: EditorStateBinding) => b.dispatch({ type: 'splitBlock', params: {}, source: 'user' })],
  ])('clears stored marks when the caret moves by %s', (_name, move) => {
    const { b, insert } = binding();
    b.editor.updateSelection(collapsedSelection('a', 5));
    insert('-');
    b.toggleMark('italic');
    move(b);
    expect(b.storedMarksAPI.storedMarks).toBeNull();
    expect(b.isMarkActive('italic')).toBe(false);
  });

  it('keeps stored marks when the selection is set to where it already is', () => {
    const { b } = binding();
    b.editor.updateSelection(collapsedSelection('a', 5));
    b.toggleMark('bold');
    b.editor.updateSelection(collapsedSelection('a', 5));
    expect(b.storedMarksAPI.storedMarks).toEqual([{ type: 'bold' }]);
  });

  it('toggles a mark over a range and stores the toggled list', () => {
    const { b } = binding();
    b.editor.updateSelection({ anchor: { blockId: 'a', offset: 0 }, head: { blockId: 'a', offset: 5 }, isCollapsed: false });
    b.toggleMark('bold');
    expect(b.doc.blocks[0].content[0]).toEqual({ text: 'hello', marks: [{ type: 'bold' }] });
    expect(b.storedMarksAPI.storedMarks).toEqual([{ type: 'bold' }]);
    b.setBlockType('heading', { level: 2 });
    expect(b.getBlockAttrs()).toEqual({ level: 2 });
  });
});

describe('HighlightModeBinding', () => {
  it('switches the tool mode and the stroke colour, and adds, erases and removes highlights', () => {
    const { b } = binding();
    const mode = new HighlightModeBinding(b.editor);
    mode.setActive(true);
    expect(b.editor.toolMode).toBe('highlight');
    mode.setColor('pink');
    const range = { anchor: { blockId: 'a', offset: 0 }, head: { blockId: 'a', offset: 5 } };
    expect(mode.addHighlight(range)).toBe(true);
    expect(b.doc.blocks[0].annotations[0].attrs).toEqual({ color: 'pink' });
    mode.setColor('eraser');
    expect(mode.addHighlight(range)).toBe(false);
    expect(mode.eraseHighlight({ anchor: { blockId: 'a', offset: 1 }, head: { blockId: 'a', offset: 3 } })).toBe(true);
    expect(b.doc.blocks[0].annotations.map((a) => [a.range.anchor.offset, a.range.head.offset])).toEqual([[0, 1], [3, 5]]);
    expect(mode.removeHighlight(b.doc.blocks[0].annotations[0].id)).toBe(true);
    expect(b.doc.blocks[0].annotations).toHaveLength(1);
    mode.setActive(false);
    expect(b.editor.toolMode).toBe('default');
  });
});
