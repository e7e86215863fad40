import { blockOptions, calloutOptions, optionMatches, paragraphOptions, sheetChoice, type BlockTypeOption } from './options';
import { clampMenuPosition, placePopover } from './placement';
import { isApplePlatform, platformShortcut } from './shortcutHints';

const option = (key: string): BlockTypeOption =>
  [...paragraphOptions, ...blockOptions, ...calloutOptions].find((o) => o.key === key)!;

describe('an option matches a block', () => {
  test.each([
    ['code', 'code', { language: 'plain' }, true],
    ['code', 'code', { language: 'ts' }, false],
    ['code', 'code', {}, false],
    ['todo', 'todo-item', { checked: false, indent: 0 }, true],
    ['todo', 'todo-item', { checked: true, indent: 0 }, false],
    ['h2', 'heading', { level: 2 }, true],
    ['h2', 'heading', { level: 3 }, false],
    ['paragraph', 'paragraph', { collapsed: true }, true],
    ['quote', 'blockquote', {}, true],
    ['quote', 'paragraph', {}, false],
    ['callout-warning', 'callout', { variant: 'warning' }, true],
    ['callout-warning', 'callout', { variant: 'info' }, false],
  ] as const)('%s on %s %j: %s', (key, type, attrs, expected) => {
    expect(optionMatches(option(key), type, attrs)).toBe(expected);
  });

  test('nothing matches where there is no block', () => {
    expect(optionMatches(option('paragraph'), null, null)).toBe(false);
  });
});

describe('the sheet turns a re-chosen option back into a paragraph', () => {
  test.each([
    ['h2', true, { type: 'paragraph', attrs: {} }],
    ['h2', false, { type: 'heading', attrs: { level: 2 } }],
    ['paragraph', true, { type: 'paragraph', attrs: {} }],
    ['todo', false, { type: 'todo-item', attrs: { checked: false } }],
    ['callout-tip', true, { type: 'paragraph', attrs: {} }],
  ] as const)('%s (matching: %s)', (key, matches, expected) => {
    expect(sheetChoice(option(key), matches)).toEqual(expected);
  });
});

describe('a context menu stays inside the window', () => {
  const viewport = { width: 1000, height: 700 };
  const size = { width: 244, height: 300 };
  test.each([
    ['room enough', 100, 100, { x: 100, y: 100 }],
    ['at the bottom-right corner', 999, 699, { x: 1000 - 244 - 8, y: 700 - 300 - 8 }],
    ['at the top-left corner', 2, 3, { x: 8, y: 8 }],
    ['past the right edge only', 900, 50, { x: 748, y: 50 }],
  ])('%s', (_name, x, y, expected) => {
    expect(clampMenuPosition(x, y, size, viewport)).toEqual(expected);
  });

  test('a menu taller than the window keeps its top at the margin', () => {
    expect(clampMenuPosition(50, 50, { width: 244, height: 900 }, viewport)).toEqual({ x: 50, y: 8 });
  });
});

describe('a popover beside its trigger', () => {
  const viewport = { width: 800, height: 600 };
  const size = { width: 236, height: 240 };
  const trigger = (left: number, top: number) => ({ left, top, width: 40, bottom: top + 40 });
  test.each([
    ['below with room', trigger(300, 100), 'below', { left: 320 - 118, top: 148, side: 'below' }],
    ['below near the bottom goes above', trigger(300, 500), 'above' as const, { left: 202, top: 492 - 240, side: 'above' }],
    ['asked below near the bottom flips above', trigger(300, 500), 'below', { left: 202, top: 492 - 240, side: 'above' }],
    ['above near the top flips below', trigger(300, 40), 'above', { left: 202, top: 88, side: 'below' }],
    ['at the left edge', trigger(0, 100), 'below', { left: 8, top: 148, side: 'below' }],
    ['at the right edge', trigger(780, 100), 'below', { left: 800 - 236 - 8, top: 148, side: 'below' }],
  ] as const)('%s', (_name, rect, placement, expected) => {
    expect(placePopover(rect, size, viewport, placement)).toEqual(expected);
  });
});

describe('shortcut hints follow the system', () => {
  test.each([
    ['⌘B', false, 'Ctrl+B'],
    ['⌘⇧S', false, 'Ctrl+Shift+S'],
    ['⌘.', false, 'Ctrl+.'],
    ['⌘⇧S', true, '⌘⇧S'],
  ])('%s on Apple %s reads %s', (hint, apple, text) => {
    expect(platformShortcut(hint, apple)).toBe(text);
  });

  test.each([
    [{ platform: 'MacIntel', userAgent: '' }, true],
    [{ platform: 'iPhone', userAgent: '' }, true],
    [{ platform: 'Linux x86_64', userAgent: 'X11; Linux x86_64' }, false],
    [{ platform: 'Win32', userAgent: 'Windows NT 10.0' }, false],
    [{ platform: '', userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)' }, true],
  ])('%j is Apple: %s', (nav, apple) => {
    expect(isApplePlatform(nav)).toBe(apple);
  });
});
