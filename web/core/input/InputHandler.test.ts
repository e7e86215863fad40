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
