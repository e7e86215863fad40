import { blockLength, createDocument, flattenBlocks, serializeDocument, type Block, type EditorSelection, type NoteDocument } from '../model';
import { Editor } from '../editor';
import { defaultEditorPlugins } from '../plugins';

// A long seeded run of mixed edits: after each applied command, undo must give
// back exactly the document before it and redo exactly the one after it.

function seeded(seed: number) {
  let state = seed;
  return (n: number) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
}

const start = (): NoteDocument => {
  const blocks: Block[] = ['Morning pages', 'A heading here', 'Some bold text', 'Last one'].map((text, i) => ({
    id: `b${i}`,
    type: i === 1 ? 'heading' : 'paragraph',
    attrs: i === 1 ? { level: 2 } : {},
    content: i === 2 ? [{ text: 'Some ', marks: [] }, { text: 'bold text', marks: [{ type: 'bold' }] }] : [{ text, marks: [] }],
    children: [],
    annotations: i === 0 ? [{ id: 'h0', type: 'highlight', attrs: { color: 'pink' }, range: { anchor: { blockId: 'b0', offset: 2 }, head: { blockId: 'b0', offset: 9 } } }] : [],
  }));
  return {
    ...createDocument(blocks, 'd'),
    crossBlockAnnotations: [{ id: 'x', type: 'highlight', attrs: { color: 'blue' }, range: { anchor: { blockId: 'b1', offset: 3 }, head: { blockId: 'b3', offset: 2 } } }],
  };
};

const text = (doc: NoteDocument) => serializeDocument({ ...doc, version: 0 });

it.each([7, 101, 4242])('undo and redo give back exactly the documents around every edit (seed %i)', (seed) => {
  const random = seeded(seed);
  const editor = new Editor({ doc: start(), plugins: defaultEditorPlugins() });
  const commands = ['insertText', 'insertText', 'deleteBackward', 'deleteForward', 'splitBlock', 'toggleMark', 'setBlockType', 'addAnnotation', 'toggleCollapse', 'gesture:highlightErase'];
  let applied = 0;
  for (let i = 0; i < 400; i++) {
    const blocks = flattenBlocks(editor.doc);
    const pick = () => {
      const block = blocks[random(blocks.length)];
      return { blockId: block.id, offset: random(blockLength(block) + 1) };
    };
    const anchor = pick();
    const head = random(3) === 0 ? pick() : anchor;
    const selection: EditorSelection = { anchor, head, isCollapsed: anchor === head };
    editor.updateSelection(selection);
    const type = commands[random(commands.length)];
    const params: Record<string, unknown> = {
      text: ['a', 'xy', ' ', 'é'][random(4)],
      markType: ['bold', 'italic'][random(2)],
      blockType: ['paragraph', 'todo-item', 'callout'][random(3)],
      annotationType: 'highlight',
      range: { anchor, head },
      attributes: { color: 'green' },
    };
    const before = text(editor.doc);
    if (!editor.dispatch({ type, params, source: 'user' })) continue;
    applied++;
    const after = text(editor.doc);
    expect(editor.undo()).toBe(true);
    expect(text(editor.doc)).toBe(before);
    expect(editor.selection).toBe(selection);
    expect(editor.redo()).toBe(true);
    expect(text(editor.doc)).toBe(after);
  }
  expect(applied).toBeGreaterThan(200);
});
