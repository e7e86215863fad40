import type { InfiniteData } from '@tanstack/react-query';
import type { NoteSummary, NotesPage } from '../../api';
import { createBlock, createDocument } from '../../core';
import type { Entity, MoodEntry } from '../../lib/records';
import { chooseAutoOpen } from './autoOpen';
import { notesOfDay } from './controller';
import { EdgeSwipeTracker } from './edgeSwipe';
import { placeFloatingMenu } from './floatingPlacement';
import { buildFlagSetting, interfaceFlagDefaults, readInterfaceFlags } from './interfaceFlags';
import { addressAction, addressWithNoteId, noteAddressDecision, noteIdFromAddress } from './noteRouting';
import { mergeSavedEntry } from './notesListCache';
import { hasNoteContent, noteSnapshot } from './noteSnapshot';
import { searchNoteHits } from './shownNotes';
import { mainPane } from './WorkspaceMain';
import { isSaveShortcut } from './workspaceHooks';

const entry = (id: string, updatedAt: string): NoteSummary => ({ id, title: id, updatedAt, version: 1 });
const time = (n: number) => new Date(Date.UTC(2025, 0, 1) + n * 60_000).toISOString();

function pages(sizes: number[], hasMore: boolean): InfiniteData<NotesPage, string | null> {
  let n = 100;
  return {
    pages: sizes.map((size, index) => ({
      notes: Array.from({ length: size }, () => entry(`n${n}`, time(n--))),
      hasMore: index < sizes.length - 1 || hasMore,
      nextCursor: index < sizes.length - 1 || hasMore ? `c${index}` : null,
    })),
    pageParams: sizes.map((_, index) => (index === 0 ? null : `c${index - 1}`)),
  };
}

describe('merging a saved entry into the list', () => {
  test.each([
    ['complete list: a new note grows the last page', false, [10, 10, 6], true],
    ['more on the server: sizes stay, the oldest drops out', true, [10, 10, 5], false],
  ])('%s', (_case, hasMore, sizes, oldestKept) => {
    const merged = mergeSavedEntry(pages([10, 10, 5], hasMore), entry('fresh', time(500)))!;
    expect(merged.pages.map((page) => page.notes.length)).toEqual(sizes);
    expect(merged.pages[0]!.notes[0]!.id).toBe('fresh');
    expect(merged.pages.flatMap((page) => page.notes).some((note) => note.id === 'n76')).toBe(oldestKept);
  });

  test('a saved note moves to the front and leaves its old place; nothing happens without pages', () => {
    const merged = mergeSavedEntry(pages([3], false), { ...entry('n98', time(500)), title: 'new' })!;
    expect(merged.pages[0]!.notes.map((note) => note.id)).toEqual(['n98', 'n100', 'n99']);
    expect(mergeSavedEntry(undefined, entry('x', time(1)))).toBeUndefined();
  });

  test('a saved note stands by its entry date: a note dated back goes down the list, though saved last', () => {
    const merged = mergeSavedEntry(pages([3], false), { ...entry('n100', time(500)), entryDate: time(0) })!;
    expect(merged.pages[0]!.notes.map((note) => note.id)).toEqual(['n99', 'n98', 'n100']);
  });
});

describe('the notes of one day', () => {
  test('a day keeps the notes whose entry date (or last save) falls on it, locally; no day keeps all', () => {
    const at = (local: string) => new Date(local).toISOString();
    const notes = [
      { ...entry('dated', at('2027-01-04T10:00:00')), entryDate: at('2026-11-10T21:00:00') },
      { ...entry('late', at('2026-11-10T23:59:00')) },
      { ...entry('next', at('2026-11-11T00:00:00')) },
    ];
    expect(notesOfDay(notes, '2026-11-10').map((note) => note.id)).toEqual(['dated', 'late']);
    expect(notesOfDay(notes, null)).toBe(notes);
  });
});

describe('snapshot and content', () => {
  const document = createDocument([createBlock('paragraph', [{ text: 'текст', marks: [] }])], 'note-1');
  const a: Entity = { id: 'a', name: 'Арбуз', type: 'other' };
  const b: Entity = { id: 'b', name: 'Яблоко', type: 'other' };
  const mood: MoodEntry = { value: 50, label: 'ok', currentActivities: [], plannedActivities: [], recordedAt: '2025-01-01T00:00:00Z' };

  test('entity order and title spaces do not count as a change; text, entities and mood do', () => {
    const base = noteSnapshot({ title: 'Заголовок', document, entities: [a, b], mood: null });
    expect(noteSnapshot({ title: ' Заголовок ', document, entities: [b, a], mood: null })).toBe(base);
    expect(noteSnapshot({ title: 'Заголовок', document: { ...document, blocks: [] }, entities: [a, b] })).not.toBe(base);
    expect(noteSnapshot({ title: 'Заголовок', document, entities: [a] })).not.toBe(base);
    expect(noteSnapshot({ title: 'Заголовок', document, entities: [a, b], mood })).not.toBe(base);
  });

  test.each([
    ['nothing', { title: '  ', document: createDocument(undefined, 'n'), entities: [] }, false],
    ['a title', { title: 'Т', document: createDocument(undefined, 'n'), entities: [] }, true],
    ['body text', { title: '', document, entities: [] }, true],
    ['an entity', { title: '', document: createDocument(undefined, 'n'), entities: [a] }, true],
    ['a mood alone', { title: '', document: createDocument(undefined, 'n'), entities: [], mood }, true],
  ])('a new note with %s has content: %s', (_case, note, expected) => {
    expect(hasNoteContent(note)).toBe(expected);
  });
});

describe('the automatic choice of the open note', () => {
  const listed = [entry('old', time(1)), entry('recent', time(9))];
  test.each([
    ['nothing listed, nothing open', [], null, false, 'create'],
    ['nothing listed, a note open', [], { id: 'x', isNew: true }, false, 'none'],
    ['notes listed, nothing open', listed, null, false, 'create'],
    ['a new note open', listed, { id: 'x', isNew: true }, false, 'none'],
    ['the open note is listed', listed, { id: 'old', isNew: false }, false, 'none'],
    ['the open note (read by its id) not yet loaded: the list is not paged for it', listed, { id: 'far', isNew: false }, true, 'none'],
  ] as const)('%s → %s', (_case, entries, active, hasNextPage, kind) => {
    expect(chooseAutoOpen({ entries, active, hasNextPage }).kind).toBe(kind);
  });

  test('an open note missing from a complete list gives way to the most recent one', () => {
    expect(chooseAutoOpen({ entries: listed, active: { id: 'gone', isNew: false }, hasNextPage: false })).toEqual({ kind: 'open', id: 'recent' });
  });
});

describe('note routing', () => {
  test('the address parameter: trimmed, empty is none, any id survives a round trip, other parts stay', () => {
    expect(noteIdFromAddress('http://h/?noteId=%20abc%20')).toBe('abc');
    expect(noteIdFromAddress('http://h/?noteId=')).toBeNull();
    const odd = 'note-a&b=c #?/ё';
    const address = addressWithNoteId('http://h/?x=1#frag', odd);
    expect(noteIdFromAddress(`http://h${address}`)).toBe(odd);
    expect(address).toMatch(/^\/\?x=1&noteId=.+#frag$/);
    expect(addressWithNoteId(`http://h${address}`, null)).toBe('/?x=1#frag');
  });

  const facts = { param: 'n1', connected: true, loadingNoteId: null, active: null, pending: null, failed: new Set<string>() };
  test.each([
    ['no parameter', { param: null }, { kind: 'clear-pending' }],
    ['not connected', { connected: false }, { kind: 'none' }],
    ['already loading', { loadingNoteId: 'n1' }, { kind: 'none' }],
    ['already open', { active: { id: 'n1', isNew: false } }, { kind: 'clear-pending' }],
    ['already pending', { pending: 'n1' }, { kind: 'none' }],
    ['another note open', { active: { id: 'n2', isNew: false } }, { kind: 'open', id: 'n1' }],
    ['failed before: the address takes the open note', { active: { id: 'n2', isNew: false }, failed: new Set(['n1']) }, { kind: 'replace-address', id: 'n2' }],
    ['failed before with a new note open: the parameter goes', { active: { id: 'n9', isNew: true }, failed: new Set(['n1']) }, { kind: 'replace-address', id: null }],
  ])('address → note: %s', (_case, change, expected) => {
    expect(addressAction({ ...facts, ...change })).toEqual(expected);
  });

  test.each([
    ['no note', { active: null }, { rememberedNewId: null, clearPending: false, write: null }],
    ['a new note is remembered', { active: { id: 'new', isNew: true } }, { rememberedNewId: 'new', clearPending: false, write: null }],
    ['first save of the remembered note pushes its id', { active: { id: 'new', isNew: false }, rememberedNewId: 'new' }, { rememberedNewId: null, clearPending: false, write: { id: 'new', mode: 'push' } }],
    ['later saves leave the address', { active: { id: 'n1', isNew: false }, param: 'n1' }, { rememberedNewId: null, clearPending: false, write: null }],
    ['a parameter naming another note is replaced', { active: { id: 'n1', isNew: false }, param: 'n2' }, { rememberedNewId: null, clearPending: false, write: { id: 'n1', mode: 'replace' } }],
    ['a pending open waits', { active: { id: 'n1', isNew: false }, param: 'n2', pending: 'n2' }, { rememberedNewId: null, clearPending: false, write: null }],
    ['the pending note arrived', { active: { id: 'n2', isNew: false }, param: 'n2', pending: 'n2' }, { rememberedNewId: null, clearPending: true, write: null }],
  ] as const)('note → address: %s', (_case, change, expected) => {
    const none = { active: null, param: null, pending: null, rememberedNewId: null };
    expect(noteAddressDecision({ ...none, ...change })).toEqual(expected);
  });
});

describe('interface flags', () => {
  test.each([
    ['no settings', null, { editorHeaderInSurface: true, editorFocusBlur: false, editorRoundedSurface: true }],
    ['the older focus setting', { editor: { focusBlurEnabled: true } }, { editorFocusBlur: true }],
    ['featureFlags win over the older setting', { editor: { focusBlurEnabled: true }, featureFlags: { editorFocusBlur: false } }, { editorFocusBlur: false }],
    ['non-boolean and unknown flags are ignored', { featureFlags: { editorRoundedSurface: 'no', other: false } }, { editorRoundedSurface: true }],
    ['a non-object flag record is ignored', { featureFlags: [false] }, { editorHeaderInSurface: true }],
  ])('%s', (_case, settings, expected) => {
    expect(readInterfaceFlags(settings, interfaceFlagDefaults({}))).toMatchObject(expected);
  });

  test.each([
    [' On ', true],
    ['YES', true],
    ['1', true],
    ['true', true],
    ['off', false],
    ['', false],
    [undefined, false],
    [true, true],
  ])('build setting %j reads %s', (value, expected) => {
    expect(buildFlagSetting(value)).toBe(expected);
    expect(interfaceFlagDefaults({ editorFocusBlur: value }).editorFocusBlur).toBe(expected);
  });
});

describe('edge swipe', () => {
  test.each([
    ['from 60 px never opens', { x: 60, y: 300 }, [{ x: 160, y: 300 }], true, false],
    ['from 10 px, 80 right and 20 down opens', { x: 10, y: 300 }, [{ x: 50, y: 310 }], { x: 90, y: 320 }, true],
    ['40 right and 50 down does not', { x: 10, y: 300 }, [{ x: 50, y: 350 }], { x: 50, y: 350 }, false],
    ['a vertical move past 36 px ends it', { x: 10, y: 300 }, [{ x: 12, y: 360 }], { x: 100, y: 330 }, false],
  ])('%s', (_case, start, moves, endPoint, opens) => {
    const tracker = new EdgeSwipeTracker();
    tracker.start([start]);
    for (const move of moves) tracker.move([move]);
    const end = endPoint === true ? moves.at(-1)! : (endPoint as { x: number; y: number });
    expect(tracker.end(end)).toBe(opens);
  });

  test('two fingers never start it', () => {
    const tracker = new EdgeSwipeTracker();
    tracker.start([{ x: 5, y: 5 }, { x: 20, y: 5 }]);
    expect(tracker.end({ x: 200, y: 5 })).toBe(false);
  });
});

test.each([
  [{ key: 's', ctrlKey: true, metaKey: false, shiftKey: false, altKey: false }, true],
  [{ key: 'S', ctrlKey: false, metaKey: true, shiftKey: false, altKey: false }, true],
  [{ key: 'S', ctrlKey: true, metaKey: false, shiftKey: true, altKey: false }, false],
  [{ key: 's', ctrlKey: false, metaKey: false, shiftKey: false, altKey: false }, false],
])('save shortcut %j: %s', (event, expected) => {
  expect(isSaveShortcut(event)).toBe(expected);
});

test.each([
  [{ status: 'checking', serverError: false, activeNoteId: null, loadingNoteId: null }, 'skeleton'],
  [{ status: 'server-error', serverError: true, activeNoteId: 'n1', loadingNoteId: null }, 'server-error'],
  [{ status: 'connected', serverError: true, activeNoteId: null, loadingNoteId: null }, 'server-error'],
  [{ status: 'connected', serverError: true, activeNoteId: 'n1', loadingNoteId: null }, 'editor'],
  [{ status: 'connected', serverError: false, activeNoteId: 'n1', loadingNoteId: 'n2' }, 'skeleton'],
  [{ status: 'connected', serverError: false, activeNoteId: 'n1', loadingNoteId: 'n1' }, 'editor'],
  [{ status: 'disconnected', serverError: false, activeNoteId: null, loadingNoteId: null }, 'storage-card'],
  [{ status: 'unreachable', serverError: false, activeNoteId: null, loadingNoteId: null }, 'unreachable'],
])('main pane %j → %s', (facts, pane) => {
  expect(mainPane(facts)).toBe(pane);
});

test('floating menu: at the pointer, under the anchor, or at the margin, always inside the window', () => {
  const size = { width: 200, height: 100 };
  const viewport = { width: 800, height: 600 };
  expect(placeFloatingMenu(size, viewport, { x: 790, y: 590 }, null)).toEqual({ left: 592, top: 492 });
  expect(placeFloatingMenu(size, viewport, null, { right: 300, bottom: 40 })).toEqual({ left: 100, top: 48 });
  expect(placeFloatingMenu(size, viewport, null, { right: 50, bottom: 40 })).toEqual({ left: 8, top: 48 });
  expect(placeFloatingMenu(size, viewport, null, null)).toEqual({ left: 8, top: 8 });
});

test('note-link search: the open new note joins by its save title; at most 8; blank titles fall back', () => {
  const notes = Array.from({ length: 10 }, (_, index) => ({ ...entry(`n${index}`, time(index)), title: `Заметка ${index}` }));
  const active = { id: 'new', title: '', document: createDocument([createBlock('paragraph', [{ text: 'Заметка черновая', marks: [] }])], 'new'), entities: [], isNew: true };
  const hits = searchNoteHits('  заметка ', notes, active, () => time(0));
  expect(hits).toHaveLength(8);
  expect(hits[0]).toEqual({ id: 'new', title: 'Заметка черновая' });
  expect(searchNoteHits('черн', notes, active, () => time(0))).toEqual([{ id: 'new', title: 'Заметка черновая' }]);
  expect(searchNoteHits('', [{ ...entry('p', time(1)), title: '', preview: 'начало' }], null, () => time(0))).toEqual([{ id: 'p', title: 'начало' }]);
});
