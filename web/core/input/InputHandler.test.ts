import { Editor } from '../editor/Editor';
import { InputHandler } from './InputHandler';

function setup() {
  const element = document.createElement('div');
  document.body.append(element);
  const editor = new Editor();
  const toggled: string[] = [];
  const handler = new InputHandler({
    editor,
    element,
    composition: { composing: false },
    getBlockEls: () => new Map(),
    insert: () => {},
    toggleMark: (mark) => toggled.push(mark),
  });
  const reachedWindow: KeyboardEvent[] = [];
  const onWindow = (event: KeyboardEvent) => reachedWindow.push(event);
  window.addEventListener('keydown', onWindow);
  const press = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    element.dispatchEvent(event);
    return event;
  };
  const teardown = () => {
    handler.destroy();
    window.removeEventListener('keydown', onWindow);
    element.remove();
  };
  return { toggled, reachedWindow, press, teardown };
}

describe('the strikethrough key', () => {
  test.each([
    ['Ctrl+Shift+S', { key: 'S', ctrlKey: true, shiftKey: true }],
    ['Cmd+Shift+S', { key: 'S', metaKey: true, shiftKey: true }],
    ['Ctrl+Shift+s (caps lock)', { key: 's', ctrlKey: true, shiftKey: true }],
  ])('%s strikes through and never reaches the page', (_name, init) => {
    const { toggled, reachedWindow, press, teardown } = setup();
    const event = press(init);
    expect(toggled).toEqual(['strikethrough']);
    expect(event.defaultPrevented).toBe(true);
    expect(reachedWindow).toEqual([]);
    teardown();
  });

  test.each([
    ['Ctrl+S', { key: 's', ctrlKey: true }],
    ['Shift+S', { key: 'S', shiftKey: true }],
  ])('%s is left to the page', (_name, init) => {
    const { toggled, reachedWindow, press, teardown } = setup();
    const event = press(init);
    expect(toggled).toEqual([]);
    expect(event.defaultPrevented).toBe(false);
    expect(reachedWindow).toHaveLength(1);
    teardown();
  });
});

describe('paste', () => {
  function pasteSetup(type = 'paragraph', text = 'ab') {
    const element = document.createElement('div');
    document.body.append(element);
    const editor = new Editor({
      doc: { id: 'd', version: 1, crossBlockAnnotations: [], blocks: [{ id: 'p', type, attrs: type === 'code' ? { language: 'plain' } : {}, content: [{ text, marks: [] }], children: [], annotations: [] }] },
      selection: { anchor: { blockId: 'p', offset: 1 }, head: { blockId: 'p', offset: 1 }, isCollapsed: true },
    });
    const inserted: string[] = [];
    const handler = new InputHandler({
      editor,
      element,
      composition: { composing: false },
      getBlockEls: () => new Map(),
      insert: (value) => void inserted.push(value),
      toggleMark: () => {},
    });
    const paste = (items: Record<string, string>) => {
      const event = new Event('paste', { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'clipboardData', {
        value: { types: Object.keys(items), getData: (kind: string) => items[kind] ?? '' },
      });
      element.dispatchEvent(event);
      return event;
    };
    const texts = () => editor.doc.blocks.map((b) => b.content.map((r) => r.text).join(''));
    return { element, editor, inserted, paste, texts, teardown: () => (handler.destroy(), element.remove()) };
  }

  test.each<[string, string, Record<string, string>, string[], string[]]>([
    ['one plain line goes in as typed text', 'paragraph', { 'text/plain': 'xy' }, ['xy'], ['ab']],
    ['several lines become blocks in one step', 'paragraph', { 'text/plain': 'one\ntwo' }, [], ['aone', 'twob']],
    ['lines into code stay one text', 'code', { 'text/plain': 'one\ntwo' }, ['one\ntwo'], ['ab']],
    ['files alone bring nothing', 'paragraph', { Files: '' }, [], ['ab']],
  ])('%s', (_name, type, items, inserted, texts) => {
    const setup = pasteSetup(type);
    const event = setup.paste(items);
    expect(event.defaultPrevented).toBe(true);
    expect(setup.inserted).toEqual(inserted);
    expect(setup.texts()).toEqual(texts);
    setup.teardown();
  });

  test('a paste another handler has taken is left alone', () => {
    const setup = pasteSetup();
    setup.element.addEventListener('paste', (event) => event.preventDefault(), { capture: true });
    setup.paste({ 'text/plain': 'one\ntwo' });
    expect(setup.inserted).toEqual([]);
    expect(setup.texts()).toEqual(['ab']);
    expect(setup.editor.canUndo).toBe(false);
    setup.teardown();
  });
});
