import { collapsedSelection, createDocument, type Block, type NoteDocument } from '../model';
import { Editor, PluginHost, type EditorPlugin } from '.';
import { defaultEditorPlugins } from '../plugins';
import { InsertTextStep } from '../steps';
import { paragraph as para } from '../test-fixtures';

const docOf = (...blocks: Block[]): NoteDocument => createDocument(blocks, 'd');
const type = (editor: Editor, text: string) => editor.dispatch({ type: 'insertText', params: { text }, source: 'user' });
const plugin = (name: string, priority: number, extra: Partial<EditorPlugin> = {}): EditorPlugin => ({
  name,
  version: '0.1.0',
  dependencies: [],
  priority,
  ...extra,
});

describe('Editor pipeline', () => {
  it('starts from an empty paragraph when the document has no blocks, caret at its start', () => {
    const editor = new Editor({ doc: { ...createDocument([], 'x'), blocks: [] } });
    expect(editor.doc.id).toBe('x');
    expect(editor.doc.blocks).toHaveLength(1);
    expect(editor.selection).toEqual(collapsedSelection(editor.doc.blocks[0].id, 0));
    expect(editor.toolMode).toBe('default');
  });

  it('counts versions and keeps the history stacks', () => {
    const editor = new Editor({ doc: docOf(para('a', '')) });
    expect(editor.dispatch({ type: 'nope', params: {}, source: 'user' })).toBe(false);
    expect(editor.doc.version).toBe(1);
    expect(type(editor, 'a')).toBe(true);
    expect(editor.doc.version).toBe(2);
    type(editor, 'b');
    expect(editor.undo()).toBe(true);
    expect(editor.doc.version).toBe(4);
    expect(editor.canRedo).toBe(true);
    expect(editor.dispatch({ type: 'redo', params: {}, source: 'user' })).toBe(true);
    expect(editor.doc.version).toBe(5);
    expect(editor.doc.blocks[0].content[0].text).toBe('ab');
    editor.undo();
    type(editor, 'c');
    expect(editor.canRedo).toBe(false);
    expect(editor.redo()).toBe(false);
  });

  it('refuses a transaction whose result fails the schema, telling no one', () => {
    const editor = new Editor({ doc: docOf(para('a', 'x')) });
    const told = vi.fn();
    editor.onDocChanged(told);
    editor.onSelectionChanged(told);
    expect(editor.dispatch({ type: 'setBlockType', params: { blockType: 'heading' }, source: 'user' })).toBe(false);
    expect(editor.doc.blocks[0].type).toBe('paragraph');
    expect(editor.canUndo).toBe(false);
    expect(told).not.toHaveBeenCalled();
  });

  it('leaves state unchanged when a step throws', () => {
    const editor = new Editor({ doc: docOf(para('a', 'x')) });
    editor.updateSelection(collapsedSelection('gone', 0));
    editor.registerCommand('broken', (_c, ctx) => ctx.createTransaction().addStep({
      type: 'boom', params: {}, apply: () => { throw new Error('boom'); }, invert: () => { throw new Error(); }, map: (m) => { void m; throw new Error(); },
    }).build());
    const before = editor.doc;
    expect(() => editor.dispatch({ type: 'broken', params: {}, source: 'user' })).toThrow('boom');
    expect(editor.doc).toBe(before);
  });

  it('restores the selection on undo and announces changes in order', () => {
    const editor = new Editor({ doc: docOf(para('a', 'hello')), selection: collapsedSelection('a', 5) });
    const events: string[] = [];
    editor.onDocChanged(({ oldDoc, newDoc }) => events.push(`doc ${oldDoc.version}->${newDoc.version}`));
    const stop = editor.onSelectionChanged(({ newSelection }) => events.push(`sel ${newSelection.anchor.offset}`));
    type(editor, '!');
    editor.undo();
    editor.updateSelection(editor.selection);
    stop();
    editor.updateSelection(collapsedSelection('a', 1));
    expect(events).toEqual(['doc 1->2', 'sel 6', 'doc 2->3', 'sel 5', 'sel 5']);
  });

  it('lets plugins replace transactions, see input and follow the tool mode', () => {
    const seen: string[] = [];
    const editor = new Editor({
      doc: docOf(para('a', '')),
      plugins: [
        plugin('upper', 100, {
          onBeforeApply: (tr) => ({ ...tr, steps: [new InsertTextStep('a', 0, 'y')] }),
          onAfterApply: (_tr, oldDoc, newDoc) => { seen.push(`after ${oldDoc.version}->${newDoc.version}`); },
          onToolModeChange: (oldMode, newMode) => { seen.push(`${oldMode}->${newMode}`); },
          onInputEvent: (event) => (event.type === 'keydown' && event.data?.key === 'q' ? { ...event, consumed: true } : undefined),
        }),
      ],
    });
    type(editor, 'x');
    expect(editor.doc.blocks[0].content[0].text).toBe('y');
    expect(editor.handleInputEvent('keydown', { key: 'q' })).toBe(true);
    expect(editor.handleInputEvent('keydown', { key: 'w' })).toBe(false);
    editor.setToolMode('highlight');
    editor.setToolMode('highlight');
    expect(editor.toolMode).toBe('highlight');
    expect(seen).toEqual(['after 1->2', 'default->highlight']);
  });

  it('relays a highlight stroke through the gesture engine into an undoable highlight', () => {
    const editor = new Editor({ doc: docOf(para('a', 'hello world')), plugins: defaultEditorPlugins() });
    editor.setHitTestProvider({ hitTest: (p) => ({ position: { blockId: 'a', offset: p.x }, affinity: 'after' }) });
    editor.setToolMode('highlight');
    editor.setHighlightColor('green');
    editor.pointerDown({ x: 10, y: 0 });
    editor.pointerMove({ x: 3, y: 0 });
    expect(editor.getGesturePreview()?.range.head.offset).toBe(3);
    editor.pointerUp({ x: 3, y: 0 });
    expect(editor.doc.blocks[0].annotations).toMatchObject([{ type: 'highlight', attrs: { color: 'green' }, range: { anchor: { offset: 10 }, head: { offset: 3 } } }]);
    editor.undo();
    expect(editor.doc.blocks[0].annotations).toEqual([]);
  });

  it('destroys plugins in reverse order and drops listeners', () => {
    const order: string[] = [];
    const listener = vi.fn();
    const editor = new Editor({ plugins: [plugin('one', 1, { destroy: () => order.push('one') }), plugin('two', 2, { destroy: () => order.push('two') })] });
    editor.onDocChanged(listener);
    editor.destroy();
    type(editor, 'x');
    expect(order).toEqual(['two', 'one']);
    expect(listener).not.toHaveBeenCalled();
    expect(editor.getPlugin('one')).toBeUndefined();
  });
});

describe('PluginHost', () => {
  it('sorts by priority, keeping registration order among equals', () => {
    const host = new PluginHost();
    for (const [name, priority] of [['a', 500], ['b', 100], ['c', 10], ['d', 500]] as const) host.register(plugin(name, priority));
    expect(host.all.map((p) => p.name)).toEqual(['c', 'b', 'a', 'd']);
  });

  it.each([
    ['a taken name', [plugin('a', 1), plugin('a', 2)], 'Plugin "a" is already registered'],
    ['a dependency registered later', [plugin('b', 1, { dependencies: ['a'] }), plugin('a', 1)], 'Plugin "b" depends on "a" which is not registered'],
  ])('refuses %s', (_name, plugins, message) => {
    expect(() => new Editor({ plugins })).toThrow(message);
  });

  it('extends the schema before initialising, and plugin commands replace built-in ones', () => {
    const calls: string[] = [];
    const editor = new Editor({
      doc: docOf(para('a', '')),
      plugins: [
        plugin('first', 1, { initialize: () => calls.push('init first'), onSchemaExtend: () => calls.push('schema first') }),
        plugin('second', 2, {
          onSchemaExtend: () => calls.push('schema second'),
          initialize: () => calls.push('init second'),
          onCommandsRegister: (registry) => registry.register('insertText', () => null),
        }),
      ],
    });
    expect(calls).toEqual(['schema first', 'schema second', 'init first', 'init second']);
    expect(type(editor, 'x')).toBe(false);
  });

  it('registers the default plugins in priority order and their block types', () => {
    const editor = new Editor({ plugins: defaultEditorPlugins() });
    expect(editor.pluginHost.all.map((p) => p.name)).toEqual(['undo-redo', 'note-link', 'highlight', 'todo-list', 'callout', 'tabs', 'markdown-shortcuts', 'code-block', 'lists']);
    expect(editor.schema.allBlockTypes.slice(-4)).toEqual(['todo-item', 'callout', 'tab-group', 'tab-panel']);
    expect(editor.getPlugin('callout')).toBeDefined();
  });
});
