import { collapsedSelection, createDocument, blockText, type Block } from '../model';
import { Editor } from '../editor';
import { defaultEditorPlugins } from '../plugins';
import { paragraph } from '../test-fixtures';
import { listNumbers } from './listRules';
import { inlineShortcut, shortcutOnEnter, shortcutOnSpace } from '../shortcuts/shortcutRules';

const item = (id: string, text: string, attrs: Record<string, unknown> = {}): Block =>
  paragraph(id, text, { type: 'list-item', attrs: { listType: 'bullet', indent: 0, ...attrs } });
const ordered = (id: string, indent = 0) => item(id, id, { listType: 'ordered', indent });
const bullet = (id: string, indent = 0) => item(id, id, { indent });

function setup(blocks: Block[], caret = collapsedSelection(blocks[0].id, 0)) {
  const editor = new Editor({ doc: createDocument(blocks, 'd'), selection: caret, plugins: defaultEditorPlugins() });
  const input = (inputType: string, data: string | null = null) => editor.handleInputEvent('beforeinput', { inputType, data });
  const key = (key: string, shiftKey = false) =>
    editor.handleInputEvent('keydown', { key, code: '', metaKey: false, ctrlKey: false, shiftKey, altKey: false });
  /** Types as the input handler does: the plugins first, then an `insertText` marked as typing. */
  const type = (text: string) => {
    for (const ch of text) {
      if (input('insertText', ch)) continue;
      editor.dispatch({ type: 'insertText', params: { text: ch, typed: true }, source: 'user' });
    }
  };
  return { editor, input, key, type };
}

describe('list numbers', () => {
  it.each<[string, Block[], number[]]>([
    ['consecutive items count up', [ordered('a'), ordered('b'), ordered('c')], [1, 2, 3]],
    ['a paragraph ends the list', [ordered('a'), paragraph('p', ''), ordered('b')], [1, 0, 1]],
    ['deeper rows keep the count', [ordered('a'), ordered('x', 1), ordered('y', 1), ordered('b')], [1, 1, 2, 2]],
    ['a bullet at the same indent breaks it', [ordered('a'), bullet('m'), ordered('b')], [1, 0, 1]],
    ['a shallower row restarts the deeper count', [ordered('x', 1), bullet('m'), ordered('y', 1)], [1, 0, 1]],
    ['checklist rows are list rows', [ordered('a'), paragraph('t', '', { type: 'todo-item', attrs: { indent: 1 } }), ordered('b')], [1, 0, 2]],
    ['an indent past 6 counts as 6', [ordered('a', 9), ordered('b', 6)], [1, 2]],
  ])('%s', (_name, blocks, numbers) => {
    expect(listNumbers(blocks)).toEqual(numbers);
  });
});

describe('shortcut rules', () => {
  it.each<[string, string | undefined, Record<string, unknown> | undefined]>([
    ['#', 'heading', { level: 1 }],
    ['##', 'heading', { level: 2 }],
    ['###', 'heading', { level: 3 }],
    ['####', undefined, undefined],
    ['-', 'list-item', { listType: 'bullet', indent: 0 }],
    ['*', 'list-item', { listType: 'bullet', indent: 0 }],
    ['1.', 'list-item', { listType: 'ordered', indent: 0 }],
    ['42.', 'list-item', { listType: 'ordered', indent: 0 }],
    ['1)', undefined, undefined],
    ['>', 'blockquote', {}],
    ['[]', 'todo-item', { checked: false, indent: 0 }],
    ['[ ]', 'todo-item', { checked: false, indent: 0 }],
    ['[x]', 'todo-item', { checked: true, indent: 0 }],
    ['- [ ]', 'todo-item', { checked: false, indent: 0 }],
    ['```', 'code', { language: 'plain' }],
    ['a -', undefined, undefined],
  ])('a space after %j', (marker, type, attrs) => {
    const shape = shortcutOnSpace(marker);
    expect(shape?.type).toBe(type);
    if (attrs) expect(shape?.attrs).toEqual(attrs);
  });

  it.each([
    ['```', 'code'],
    ['---', 'horizontal-rule'],
    ['--', undefined],
    ['--- ', undefined],
  ])('Enter after %j', (text, type) => {
    expect(shortcutOnEnter(text)?.type).toBe(type);
  });

  it.each<[string, string, ReturnType<typeof inlineShortcut>]>([
    ['x **bold*', '*', { markType: 'bold', openAt: 2, openLength: 2, closeLength: 2 }],
    ['a *it', '*', { markType: 'italic', openAt: 2, openLength: 1, closeLength: 1 }],
    ['**it', '*', undefined],
    ['a `c d', '`', { markType: 'code', openAt: 2, openLength: 1, closeLength: 1 }],
    ['~~gone~', '~', { markType: 'strikethrough', openAt: 0, openLength: 2, closeLength: 2 }],
    ['2 * 3 ', '*', undefined],
    ['a * b', '*', undefined],
    ['``', '`', undefined],
    ['plain', '*', undefined],
  ])('typing %j after %j', (before, typed, expected) => {
    expect(inlineShortcut(before, typed)).toEqual(expected);
  });
});

describe('list editing', () => {
  it('Tab nests and Shift+Tab lifts list and checklist items within 0…6', () => {
    const { editor, key } = setup([item('a', 'one'), paragraph('t', 'task', { type: 'todo-item', attrs: { indent: 0 } })]);
    editor.updateSelection({ anchor: { blockId: 'a', offset: 1 }, head: { blockId: 't', offset: 2 }, isCollapsed: false });
    expect(key('Tab')).toBe(true);
    expect(editor.doc.blocks.map((b) => b.attrs.indent)).toEqual([1, 1]);
    for (let i = 0; i < 8; i++) key('Tab');
    expect(editor.doc.blocks.map((b) => b.attrs.indent)).toEqual([6, 6]);
    expect(key('Tab', true)).toBe(true);
    expect(editor.doc.blocks.map((b) => b.attrs.indent)).toEqual([5, 5]);
  });

  it('leaves Tab in a paragraph to the input handler', () => {
    const { editor, key } = setup([paragraph('p', 'text')]);
    expect(key('Tab')).toBe(false);
    expect(editor.doc.version).toBe(1);
  });

  it.each<[string, Block, string, Record<string, unknown>]>([
    ['an empty nested item is lifted', item('a', '', { indent: 2 }), 'list-item', { listType: 'bullet', indent: 1 }],
    ['an empty top item ends the list', item('a', ''), 'paragraph', {}],
  ])('Enter: %s', (_name, block, type, attrs) => {
    const { editor, input } = setup([block]);
    expect(input('insertParagraph')).toBe(true);
    expect(editor.doc.blocks).toHaveLength(1);
    expect(editor.doc.blocks[0]).toMatchObject({ type, attrs });
  });

  it('Enter in an item with text adds an item of the same kind and indent', () => {
    const { editor, input } = setup([item('a', 'one', { listType: 'ordered', indent: 1 })], collapsedSelection('a', 3));
    expect(input('insertParagraph')).toBe(false);
    editor.dispatch({ type: 'splitBlock', params: {}, source: 'user' });
    expect(editor.doc.blocks[1]).toMatchObject({ type: 'list-item', attrs: { listType: 'ordered', indent: 1 } });
  });

  it('Backspace at the start of an item makes it a paragraph with its text; after a divider removes the divider', () => {
    const { editor, input } = setup([paragraph('p', 'x'), item('a', 'one')], collapsedSelection('a', 0));
    expect(input('deleteContentBackward')).toBe(true);
    expect(editor.doc.blocks.map((b) => [b.type, blockText(b)])).toEqual([['paragraph', 'x'], ['paragraph', 'one']]);

    const divided = setup([paragraph('p', 'x'), paragraph('hr', '', { type: 'horizontal-rule' }), paragraph('q', 'y')], collapsedSelection('q', 0));
    expect(divided.input('deleteContentBackward')).toBe(true);
    expect(divided.editor.doc.blocks.map((b) => b.id)).toEqual(['p', 'q']);
    expect(divided.editor.selection).toEqual(collapsedSelection('q', 0));
  });

  it('inserts a divider after a block with text, or in place of an empty paragraph, with the caret after it', () => {
    const { editor } = setup([paragraph('p', 'x')], collapsedSelection('p', 1));
    editor.dispatch({ type: 'insertDivider', params: {}, source: 'user' });
    expect(editor.doc.blocks.map((b) => b.type)).toEqual(['paragraph', 'horizontal-rule', 'paragraph']);
    expect(editor.selection.anchor.blockId).toBe(editor.doc.blocks[2].id);
    editor.dispatch({ type: 'insertDivider', params: {}, source: 'user' });
    expect(editor.doc.blocks.map((b) => b.type)).toEqual(['paragraph', 'horizontal-rule', 'horizontal-rule', 'paragraph']);
  });
});

describe('typed shortcuts', () => {
  it.each<[string, string, Record<string, unknown>]>([
    ['# ', 'heading', { level: 1 }],
    ['### ', 'heading', { level: 3 }],
    ['- ', 'list-item', { listType: 'bullet' }],
    ['* ', 'list-item', { listType: 'bullet' }],
    ['7. ', 'list-item', { listType: 'ordered' }],
    ['> ', 'blockquote', {}],
    ['[] ', 'todo-item', { checked: false }],
    ['[x] ', 'todo-item', { checked: true }],
    ['- [ ] ', 'todo-item', { checked: false }],
    ['``` ', 'code', { language: 'plain' }],
  ])('%j turns the paragraph into %s, and undo gives back what was typed', (typed, type, attrs) => {
    const { editor, type: typeText } = setup([paragraph('p', '')]);
    typeText(typed);
    typeText('Hi');
    expect(editor.doc.blocks[0]).toMatchObject({ type, attrs });
    expect(blockText(editor.doc.blocks[0])).toBe('Hi');
    editor.undo();
    editor.undo();
    expect(editor.doc.blocks[0].type).toBe(typed.startsWith('- [') ? 'list-item' : 'paragraph');
    expect(blockText(editor.doc.blocks[0])).toBe(typed.startsWith('- [') ? '[ ] ' : typed);
  });

  it('does not fire after other text or in other blocks', () => {
    const { editor, type } = setup([paragraph('p', 'a'), paragraph('h', '', { type: 'heading', attrs: { level: 2 } })], collapsedSelection('p', 1));
    type(' # ');
    expect(editor.doc.blocks[0]).toMatchObject({ type: 'paragraph' });
    editor.updateSelection(collapsedSelection('h', 0));
    type('- ');
    expect(editor.doc.blocks[1]).toMatchObject({ type: 'heading' });
    expect(blockText(editor.doc.blocks[1])).toBe('- ');
  });

  it.each([
    ['```', 'code'],
    ['---', 'horizontal-rule'],
  ])('%j and Enter make %s; undo gives back the paragraph', (typed, type) => {
    const { editor, input, type: typeText } = setup([paragraph('p', '')]);
    typeText(typed);
    expect(input('insertParagraph')).toBe(true);
    expect(editor.doc.blocks[0].type).toBe(type);
    if (type === 'horizontal-rule') expect(editor.doc.blocks.map((b) => b.type)).toEqual(['horizontal-rule', 'paragraph']);
    editor.undo();
    expect(editor.doc.blocks.map((b) => [b.type, blockText(b)])).toEqual([['paragraph', typed]]);
  });

  it.each<[string, string, string]>([
    ['say **loud**', 'bold', 'loud'],
    ['say *soft*', 'italic', 'soft'],
    ['say `code`', 'code', 'code'],
    ['say ~~gone~~', 'strikethrough', 'gone'],
  ])('%j marks its text %s; undo gives the markers back', (typed, markType, marked) => {
    const { editor, type } = setup([paragraph('p', '')]);
    type(typed);
    expect(editor.doc.blocks[0].content).toEqual([
      { text: 'say ', marks: [] },
      { text: marked, marks: [{ type: markType }] },
    ]);
    expect(editor.selection).toEqual(collapsedSelection('p', 4 + marked.length));
    editor.undo();
    expect(blockText(editor.doc.blocks[0])).toBe(typed);
  });

  it('types markers literally inside code', () => {
    const { editor, type } = setup([paragraph('c', '', { type: 'code', attrs: { language: 'plain' } })]);
    type('a **b** `c`');
    expect(editor.doc.blocks[0].content).toEqual([{ text: 'a **b** `c`', marks: [] }]);
  });
});

describe('code blocks', () => {
  const code = (text: string) => paragraph('c', text, { type: 'code', attrs: { language: 'plain' } });

  it('Shift+Enter breaks lines; Enter breaks a line, and on an empty last line leaves the block', () => {
    const { editor, input } = setup([code('let a')], collapsedSelection('c', 5));
    expect(input('insertLineBreak')).toBe(true);
    expect(input('insertLineBreak')).toBe(true);
    expect(blockText(editor.doc.blocks[0])).toBe('let a\n\n');
    expect(editor.doc.blocks).toHaveLength(1);
    editor.undo();
    expect(blockText(editor.doc.blocks[0])).toBe('let a\n');
    expect(input('insertParagraph')).toBe(true);
    expect(editor.doc.blocks.map((b) => [b.type, blockText(b)])).toEqual([
      ['code', 'let a'],
      ['paragraph', ''],
    ]);
    expect(editor.selection).toEqual(collapsedSelection(editor.doc.blocks[1].id, 0));
  });

  it('Tab types two spaces, Shift+Tab nothing', () => {
    const { editor, key } = setup([code('x')], collapsedSelection('c', 0));
    expect(key('Tab')).toBe(true);
    expect(key('Tab', true)).toBe(true);
    expect(blockText(editor.doc.blocks[0])).toBe('  x');
  });
});
