import { collapsedSelection, createDocument, serializeDocument, type Annotation, type Block, type NoteDocument } from '../model';
import { Editor } from '../editor';
import { defaultEditorPlugins } from '../plugins';
import { paragraph as para } from '../test-fixtures';

// Removing a selection that spans many blocks: the document after it, one
// history entry, and an undo that gives back exactly the document before.

const bold = [{ type: 'bold' }];
const italic = [{ type: 'italic' }];
const highlight = (id: string, from: [string, number], to: [string, number]): Annotation => ({
  id,
  type: 'highlight',
  attrs: { color: 'pink' },
  range: { anchor: { blockId: from[0], offset: from[1] }, head: { blockId: to[0], offset: to[1] } },
});

function note(): NoteDocument {
  const item = (id: string, text: string, children: Block[] = []) => para(id, text, { type: 'list-item', children });
  const blocks = [
    para('h', 'Title', { type: 'heading', attrs: { level: 1 } }),
    para('p1', '', {
      content: [{ text: 'Hello ', marks: [] }, { text: 'bold', marks: bold }, { text: ' world', marks: [] }],
      annotations: [highlight('a1', ['p1', 0], ['p1', 5])],
    }),
    item('l1', 'item one', [item('l1a', 'child a'), item('l1b', 'child b')]),
    para('q', 'quote', { type: 'blockquote', children: [para('qa', 'inside')] }),
    para('t', 'task', { type: 'todo-item', attrs: { checked: true } }),
    para('p2', '', {
      content: [{ text: 'Ending ', marks: [] }, { text: 'italic', marks: italic }],
      annotations: [highlight('a2', ['p2', 2], ['p2', 5])],
    }),
    para('p3', 'last line'),
  ];
  return {
    ...createDocument(blocks, 'd'),
    crossBlockAnnotations: [highlight('x1', ['p1', 2], ['t', 2]), highlight('x2', ['l1a', 1], ['qa', 2])],
  };
}

/** Each block as id, type, its runs (text, or text and mark types) and its children. */
type Shape = [string, string, Array<string | [string, string[]]>, Shape[]?];
const shape = (block: Block): Shape => {
  const runs = block.content.map((run) => (run.marks.length === 0 ? run.text : ([run.text, run.marks.map((m) => m.type)] as [string, string[]])));
  return block.children.length > 0 ? [block.id, block.type, runs, block.children.map(shape)] : [block.id, block.type, runs];
};
const unversioned = (doc: NoteDocument) => serializeDocument({ ...doc, version: 0 });

test.each<[string, [string, number], [string, number], string, Shape[], [string, number]]>([
  ['the whole note, typed over', ['h', 0], ['p3', 9], 'insertText', [['h', 'heading', ['x']]], ['h', 1]],
  [
    'a range inside with marks, deleted backward',
    ['p1', 8],
    ['p2', 3],
    'deleteBackward',
    [
      ['h', 'heading', ['Title']],
      ['p1', 'paragraph', ['Hello ', ['bo', ['bold']], 'ing ', ['italic', ['italic']]]],
      ['p3', 'paragraph', ['last line']],
    ],
    ['p1', 8],
  ],
  [
    'backwards across nested lists and a quote, deleted forward',
    ['t', 2],
    ['l1', 4],
    'deleteForward',
    [
      ['h', 'heading', ['Title']],
      ['p1', 'paragraph', ['Hello ', ['bold', ['bold']], ' world']],
      ['l1', 'list-item', ['itemsk']],
      ['p2', 'paragraph', ['Ending ', ['italic', ['italic']]]],
      ['p3', 'paragraph', ['last line']],
    ],
    ['l1', 4],
  ],
  [
    'from a nested block to a top-level one, typed over',
    ['l1b', 2],
    ['p2', 7],
    'insertText',
    [
      ['h', 'heading', ['Title']],
      ['p1', 'paragraph', ['Hello ', ['bold', ['bold']], ' world']],
      ['l1', 'list-item', ['item one'], [['l1a', 'list-item', ['child a']], ['l1b', 'list-item', ['chx', ['italic', ['italic']]]]]],
      ['p3', 'paragraph', ['last line']],
    ],
    ['l1b', 3],
  ],
  [
    'into a nested block: the block holding it loses its text and stays',
    ['p1', 6],
    ['qa', 3],
    'deleteBackward',
    [
      ['h', 'heading', ['Title']],
      ['p1', 'paragraph', ['Hello ide']],
      ['q', 'blockquote', ['']],
      ['t', 'todo-item', ['task']],
      ['p2', 'paragraph', ['Ending ', ['italic', ['italic']]]],
      ['p3', 'paragraph', ['last line']],
    ],
    ['p1', 6],
  ],
])('%s: the document after, one history entry, and exact undo and redo', (_name, anchor, head, command, after, caret) => {
  const before = note();
  const editor = new Editor({ doc: before, plugins: defaultEditorPlugins() });
  editor.updateSelection({ anchor: { blockId: anchor[0], offset: anchor[1] }, head: { blockId: head[0], offset: head[1] }, isCollapsed: false });
  expect(editor.dispatch({ type: command, params: { text: 'x' }, source: 'user' })).toBe(true);
  expect(editor.doc.blocks.map(shape)).toEqual(after);
  expect(editor.selection).toEqual(collapsedSelection(...caret));
  const changed = unversioned(editor.doc);

  expect(editor.undo()).toBe(true);
  expect(unversioned(editor.doc)).toBe(unversioned(before));
  expect(editor.canUndo).toBe(false);
  expect(editor.redo()).toBe(true);
  expect(unversioned(editor.doc)).toBe(changed);
});

test('cross-block highlights that reach into removed blocks come back with the undo', () => {
  const editor = new Editor({ doc: note(), plugins: defaultEditorPlugins() });
  editor.updateSelection({ anchor: { blockId: 'p1', offset: 0 }, head: { blockId: 'p3', offset: 0 }, isCollapsed: false });
  editor.dispatch({ type: 'deleteForward', params: {}, source: 'user' });
  expect(editor.doc.crossBlockAnnotations).toEqual([]);
  editor.undo();
  expect(editor.doc.crossBlockAnnotations.map((a) => a.id)).toEqual(['x1', 'x2']);
});
