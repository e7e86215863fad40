import { paletteItems } from './paletteItems';
import { readRecentNotes, RECENT_LIMIT, withOpened, withoutNote, writeRecentNotes } from './recentNotes';
import { shortcutLabel, shortcutOf, usesCommandKey } from './shortcuts';

const press = (key: string, mods: { ctrl?: boolean; meta?: boolean; alt?: boolean; shift?: boolean } = {}, code = '') => ({
  key,
  code,
  ctrlKey: mods.ctrl ?? false,
  metaKey: mods.meta ?? false,
  altKey: mods.alt ?? false,
  shiftKey: mods.shift ?? false,
});

describe('shortcuts', () => {
  test.each([
    ['Ctrl+K', press('k', { ctrl: true }), false, 'palette'],
    ['Ctrl+P', press('p', { ctrl: true }), false, 'palette'],
    ['⌘K on macOS', press('k', { meta: true }), true, 'palette'],
    ['Ctrl+K on macOS is not ⌘K', press('k', { ctrl: true }), true, null],
    ['⌘K off macOS is nothing', press('k', { meta: true }), false, null],
    ['a Russian layout: Ctrl+л on the K key', press('л', { ctrl: true }, 'KeyK'), false, 'palette'],
    ['Ctrl+Alt+N', press('n', { ctrl: true, alt: true }), false, 'newNote'],
    ['Ctrl+N alone is the browser’s', press('n', { ctrl: true }), false, null],
    ['Ctrl+Shift+F', press('F', { ctrl: true, shift: true }), false, 'searchList'],
    ['Ctrl+F alone is the browser’s', press('f', { ctrl: true }), false, null],
    ['Ctrl+\\', press('\\', { ctrl: true }), false, 'toggleList'],
    ['Ctrl+/', press('/', { ctrl: true }), false, 'shortcuts'],
    ['Ctrl+Shift+K is nothing', press('K', { ctrl: true, shift: true }), false, null],
    ['a plain key', press('k'), false, null],
  ] as const)('%s', (_, event, mac, expected) => {
    expect(shortcutOf(event, mac)).toBe(expected);
  });

  test.each([
    ['palette', false, 'Ctrl+K'],
    ['newNote', false, 'Ctrl+Alt+N'],
    ['searchList', false, 'Ctrl+Shift+F'],
    ['newNote', true, '⌥⌘N'],
    ['searchList', true, '⇧⌘F'],
    ['toggleList', true, '⌘\\'],
  ] as const)('%s is written %s on macOS: %s', (id, mac, label) => {
    expect(shortcutLabel(id, mac)).toBe(label);
  });

  test.each([
    ['MacIntel', true],
    ['iPhone', true],
    ['Linux x86_64', false],
    ['Win32', false],
  ])('%s uses ⌘: %s', (platform, mac) => {
    expect(usesCommandKey(platform)).toBe(mac);
  });
});

describe('paletteItems', () => {
  const recent = [
    { id: 'r1', title: 'Встреча с Олегом' },
    { id: 'r2', title: '' },
  ];

  test('an empty box lists the recent notes, then every command', () => {
    const items = paletteItems('  ', [], recent);
    expect(items.slice(0, 2)).toEqual([
      { kind: 'note', id: 'r1', title: 'Встреча с Олегом' },
      { kind: 'note', id: 'r2', title: 'Без названия' },
    ]);
    expect(items.slice(2).map((item) => item.title)).toEqual([
      'Новая заметка',
      'Статистика',
      'Экспорт',
      'Настройки',
      'Корзина',
      'Поиск в списке',
      'Показать или скрыть список',
      'Сочетания клавиш',
    ]);
  });

  test.each([
    ['notes found first, recently opened ones ahead, each once', 'встр', [{ id: 'x', title: 'Встречи' }, { id: 'r1', title: 'Встреча с Олегом' }], ['note:r1', 'note:x']],
    ['a recent note the server did not find is left out', 'план', [{ id: 'p', title: 'План' }], ['note:p']],
    ['commands by the beginning of any word, ё as е', 'ЗАМЕ', [], ['command:newNote']],
    ['commands by a later word', 'клав', [], ['command:shortcuts']],
    ['nothing for nothing', 'zzz', [], []],
  ] as const)('%s', (_, query, titled, expected) => {
    expect(paletteItems(query, titled, recent).map((item) => `${item.kind}:${item.id}`)).toEqual(expected);
  });
});

describe('recent notes', () => {
  test('an opened note goes first, once, and the list stays short', () => {
    let list = withOpened([], { id: 'a', title: 'A' });
    list = withOpened(list, { id: 'b', title: 'B' });
    list = withOpened(list, { id: 'a', title: 'A2' });
    expect(list).toEqual([
      { id: 'a', title: 'A2' },
      { id: 'b', title: 'B' },
    ]);
    for (let i = 0; i < 30; i += 1) list = withOpened(list, { id: `n${i}`, title: '' });
    expect(list).toHaveLength(RECENT_LIMIT);
    expect(withoutNote(list, 'n29').map((note) => note.id)).not.toContain('n29');
  });

  test.each([
    ['nothing stored', null, []],
    ['not JSON', '{', []],
    ['not a list', '{"id":"a"}', []],
    ['entries of the wrong shape are dropped', '[{"id":"a","title":"A"},{"id":1},null]', [{ id: 'a', title: 'A' }]],
  ])('reading %s', (_, stored, expected) => {
    expect(readRecentNotes('u1', { getItem: () => stored })).toEqual(expected);
  });

  test('each account keeps its own list', () => {
    const store = new Map<string, string>();
    const storage = { getItem: (key: string) => store.get(key) ?? null, setItem: (key: string, value: string) => void store.set(key, value) };
    writeRecentNotes('u1', [{ id: 'a', title: 'Тайна' }], storage);
    expect(readRecentNotes('u2', storage)).toEqual([]);
    expect(readRecentNotes('u1', storage)).toEqual([{ id: 'a', title: 'Тайна' }]);
  });

  test('a refused write is not an error', () => {
    expect(() =>
      writeRecentNotes('u1', [{ id: 'a', title: 'A' }], {
        setItem: () => {
          throw new DOMException('full', 'QuotaExceededError');
        },
      }),
    ).not.toThrow();
  });
});
