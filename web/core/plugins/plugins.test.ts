import { collapsedSelection, createDocument, type Block } from '../model';
import { Editor } from '../editor';
import { CalloutPlugin, NoteLinkPlugin, TodoListPlugin, defaultEditorPlugins, normalizeCalloutVariant, todoShortcutPattern } from '.';
import { paragraph as block } from '../test-fixtures';

function setup(blocks: Block[], caret = collapsedSelection(blocks[0].id, 0)) {
  const editor = new Editor({ doc: createDocument(blocks, 'd'), selection: caret, plugins: defaultEditorPlugins() });
  const input = (inputType: string, data: string | null = null) => editor.handleInputEvent('beforeinput', { inputType, data });
  return { editor, input };
}
const keys = (key: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>> = {}) => ({
  key,
  code: '',
  metaKey: false,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe('undo-redo', () => {
  it('undoes with Ctrl+Z, redoes with Ctrl+Shift+Z, Cmd+Shift+Z or Ctrl+Y', () => {
    const { editor } = setup([block('a', '')]);
    editor.dispatch({ type: 'insertText', params: { text: 'x' }, source: 'user' });
    expect(editor.handleInputEvent('keydown', keys('z', { ctrlKey: true }))).toBe(true);
    expect(editor.doc.blocks[0].content[0].text).toBe('');
    expect(editor.handleInputEvent('keydown', keys('Z', { metaKey: true, shiftKey: true }))).toBe(true);
    expect(editor.doc.blocks[0].content[0].text).toBe('x');
    expect(editor.handleInputEvent('keydown', keys('z', { ctrlKey: true }))).toBe(true);
    expect(editor.handleInputEvent('keydown', keys('y', { ctrlKey: true }))).toBe(true);
    expect(editor.doc.blocks[0].content[0].text).toBe('x');
    expect(editor.handleInputEvent('keydown', keys('y', { metaKey: true }))).toBe(false);
    expect(editor.handleInputEvent('keydown', keys('z'))).toBe(false);
  });
});

describe('todo-list', () => {
  it.each([
    ['[]', true],
    ['[ ]', true],
    ['[x]', true],
    ['- [ ]', true],
    ['* [X]', true],
    ['todo [ ]', false],
    ['[y]', false],
    ['-[ ]', false],
  ])('matches %j: %s', (text, matches) => {
    expect(todoShortcutPattern.test(text)).toBe(matches);
  });

  it('turns "[x]" and a space into a checked item, keeping the text after the caret', () => {
    const { editor, input } = setup([block('a', '[x]Buy milk')], collapsedSelection('a', 3));
    expect(input('insertText', ' ')).toBe(true);
    expect(editor.doc.blocks[0]).toMatchObject({ type: 'todo-item', attrs: { checked: true, indent: 0 }, content: [{ text: 'Buy milk' }] });
    expect(editor.selection).toEqual(collapsedSelection('a', 0));
  });

  it.each([
    ['a space after other text', [block('a', 'a [ ]')], 5, 'insertText', ' '],
    ['Enter in an item with text', [block('a', 'task', { type: 'todo-item', attrs: { checked: true } })], 4, 'insertParagraph', null],
  ])('passes on %s', (_name, blocks, offset, inputType, data) => {
    const { editor, input } = setup(blocks, collapsedSelection('a', offset));
    expect(input(inputType, data)).toBe(false);
    expect(editor.doc.version).toBe(1);
  });

  it('ends the list on Enter in a blank item', () => {
    const { editor, input } = setup([block('a', '  ', { type: 'todo-item', attrs: { checked: true } })], collapsedSelection('a', 2));
    expect(input('insertLineBreak')).toBe(true);
    expect(editor.doc.blocks[0]).toMatchObject({ type: 'paragraph', attrs: {}, content: [{ text: '' }] });
  });

  it('toggles checked only on todo items', () => {
    const { editor } = setup([block('p', 'para'), block('t', 'task', { type: 'todo-item' })]);
    const plugin = editor.getPlugin<TodoListPlugin>('todo-list')!;
    expect(plugin.toggleChecked('p')).toBe(false);
    expect(plugin.toggleChecked('t')).toBe(true);
    expect(editor.doc.blocks[1].attrs.checked).toBe(true);
    expect(editor.dispatch({ type: 'toggleTodoChecked', params: {}, source: 'user' })).toBe(false);
  });
});

describe('callout and note-link', () => {
  it.each([
    ['warning', 'warning'],
    ['purple', 'info'],
    [undefined, 'info'],
  ])('normalises %s to %s', (value, expected) => {
    expect(normalizeCalloutVariant(value)).toBe(expected);
  });

  it('makes a block a callout of a normalised variant', () => {
    const { editor } = setup([block('a', 'x'), block('b', 'y')]);
    editor.getPlugin<CalloutPlugin>('callout')!.setVariant('b', 'purple');
    expect(editor.doc.blocks[1]).toMatchObject({ type: 'callout', attrs: { variant: 'info' } });
  });

  it('searches through the installed resolver and navigates', async () => {
    const { editor } = setup([block('a', 'x')]);
    const plugin = editor.getPlugin<NoteLinkPlugin>('note-link')!;
    expect(await plugin.search('q')).toEqual([]);
    plugin.setResolver(async (q) => [{ id: 'n', title: q }]);
    expect(await plugin.search('Plan')).toEqual([{ id: 'n', title: 'Plan' }]);
    const go = vi.fn();
    plugin.setOnNavigate(go);
    plugin.navigate('n');
    expect(go).toHaveBeenCalledWith('n');
  });
});
