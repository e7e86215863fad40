import { act, renderHook } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { createBlock, createDocument, type NoteDocument } from '../../core';
import { BackendClientError, QueryKeys, type NotesPage } from '../../api';
import type { InfiniteData } from '@tanstack/react-query';
import type { MoodEntry } from '../../lib/records';
import { FakeStorage, memoryDrafts } from './testStorage';
import { CONFLICT_MESSAGE, useNotesWorkspace } from './useNotesWorkspace';
import type { LocalDraftStore } from './localDrafts';

function doc(id: string, text: string): NoteDocument {
  return createDocument([createBlock('paragraph', [{ text, marks: [] }])], id);
}

const mood: MoodEntry = { value: 75, label: 'good', currentActivities: [], plannedActivities: [], recordedAt: '2025-06-10T08:00:00.000Z' };

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function setup(storage = new FakeStorage(), drafts: LocalDraftStore = memoryDrafts()) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
  const hook = renderHook(() => useNotesWorkspace({ userId: 'u1', client: storage.client, drafts }), { wrapper });
  const listed = () =>
    queryClient.getQueryData<InfiniteData<NotesPage>>(QueryKeys.backend.notes.listInfinite())?.pages.flatMap((page) => page.notes) ?? [];
  return { storage, drafts, queryClient, hook, ws: () => hook.result.current, listed };
}

/** Types into the open note as the editor would. */
function type(ws: ReturnType<typeof setup>['ws'], text: string) {
  act(() => ws().updateDocument(doc(ws().activeNote!.id, text)));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(new Date('2025-06-10T12:00:00Z'));
});
afterEach(() => {
  vi.useRealTimers();
});

describe('autosave', () => {
  test('saves 600 ms after the last change, never during shorter pauses; the first save keeps the editor key', async () => {
    const t = setup();
    await advance(50);
    expect(t.ws().activeNote?.isNew).toBe(true);
    const key = t.ws().editorInstanceKey;
    for (const text of ['П', 'Пе', 'Пер', 'Перв']) {
      type(t.ws, text);
      await advance(500);
    }
    expect(t.storage.puts).toHaveLength(0);
    await advance(100);
    expect(t.storage.puts).toHaveLength(1);
    expect(t.storage.puts[0]!.input).toMatchObject({ title: 'Перв' });
    expect(t.storage.puts[0]!.input.version).toBeUndefined();
    await advance(10);
    expect(t.ws()).toMatchObject({ isDirty: false, editorInstanceKey: key });
    expect(t.ws().activeNote).toMatchObject({ isNew: false, version: 1 });
    expect(t.listed()[0]).toMatchObject({ id: t.ws().activeNote!.id, title: 'Перв' });
  });

  test('a new note with nothing in it is never saved, even when asked', async () => {
    const t = setup();
    await advance(50);
    await act(() => t.ws().saveActiveNote());
    await advance(2000);
    expect(t.storage.puts).toHaveLength(0);
  });

  test('a mood alone is content: the new note is saved as "Без названия"', async () => {
    const t = setup();
    await advance(50);
    act(() => t.ws().setMood(mood));
    await advance(700);
    expect(t.storage.puts).toHaveLength(1);
    expect(t.storage.puts[0]!.input.title).toBe('Без названия');
    expect(JSON.parse(t.storage.puts[0]!.input.content).mood).toMatchObject({ label: 'good' });
  });

  test('opening a note whose entities arrive unsorted does not make it dirty: nothing is sent in 2 s', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'текст', {
      entities: [
        { id: 'e2', name: 'Яблоко', type: 'other' },
        { id: 'e1', name: 'Арбуз', type: 'other' },
      ],
    });
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    expect(t.ws().isDirty).toBe(false);
    await advance(2000);
    expect(storage.puts).toHaveLength(0);
  });
});

describe('every edit reaches the server', () => {
  test('a save asked for while one runs waits, then goes with the version the first one got', async () => {
    const t = setup();
    await advance(50);
    type(t.ws, 'один');
    t.storage.holdPuts = true;
    await advance(600);
    expect(t.storage.held).toHaveLength(1);
    type(t.ws, 'один два');
    await advance(600);
    await act(() => void t.ws().saveActiveNote());
    expect(t.storage.puts).toHaveLength(1);
    t.storage.holdPuts = false;
    await act(async () => t.storage.held[0]!.release());
    await advance(10);
    expect(t.storage.puts).toHaveLength(2);
    expect(t.storage.puts[1]!.input.version).toBe(1);
    expect(JSON.parse(t.storage.puts[1]!.input.content).document.blocks[0].content[0].text).toBe('один два');
    expect(t.ws().isDirty).toBe(false);
    expect(t.ws().activeNote?.version).toBe(1);
  });

  test("a save's answer belongs to its note: the next note keeps its own version and saves with it", async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'a');
    storage.seed('note-b', 'Б', 'b');
    storage.changeElsewhere('note-b', 'Б');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    type(t.ws, 'a changed');
    storage.holdPuts = true;
    act(() => t.ws().flush());
    await advance(0);
    await act(async () => void (await t.ws().openNote('note-b')));
    storage.holdPuts = false;
    await act(async () => storage.held[0]!.release());
    await advance(10);
    expect(t.ws().activeNote).toMatchObject({ id: 'note-b', version: 2 });
    expect(t.listed().find((entry) => entry.id === 'note-a')).toMatchObject({ version: 2 });
    type(t.ws, 'b changed');
    await advance(700);
    expect(storage.puts.at(-1)).toMatchObject({ id: 'note-b', input: { version: 2 } });
    expect(t.ws().error).toBeNull();
  });

  test('the last requested open wins, whatever answers last', async () => {
    const storage = new FakeStorage();
    storage.seed('note-slow', 'Медленная', 's');
    storage.seed('note-fast', 'Быстрая', 'f');
    let releaseSlow = () => {};
    storage.getDelay = (id) => (id === 'note-slow' ? new Promise<void>((resolve) => (releaseSlow = resolve)) : Promise.resolve());
    const t = setup(storage);
    await advance(50);
    let first: Promise<unknown> = Promise.resolve();
    act(() => void (first = t.ws().openNote('note-slow')));
    await act(async () => void (await t.ws().openNote('note-fast')));
    await act(async () => {
      releaseSlow();
      expect(await first).toBe('replaced');
    });
    expect(t.ws().activeNote?.id).toBe('note-fast');
    expect(t.ws().loadingNoteId).toBeNull();
  });

  test('a note deleted while its save runs does not come back to the list', async () => {
    const t = setup();
    await advance(50);
    type(t.ws, 'скоро удалю');
    await advance(700);
    const id = t.ws().activeNote!.id;
    type(t.ws, 'скоро удалю совсем');
    t.storage.holdPuts = true;
    await advance(600);
    let deletion: Promise<unknown> = Promise.resolve();
    act(() => void (deletion = t.ws().deleteNote(id)));
    await act(async () => t.storage.held[0]!.release());
    await act(() => deletion);
    await advance(10);
    expect(t.storage.deletes).toEqual([id]);
    expect(t.listed().some((entry) => entry.id === id)).toBe(false);
  });

  test('deleting a never saved note sends nothing', async () => {
    const t = setup();
    await advance(50);
    const id = t.ws().activeNote!.id;
    await act(() => t.ws().deleteNote(id));
    await advance(10);
    expect(t.storage.deletes).toEqual([]);
    expect(t.ws().activeNote?.id).not.toBe(id);
  });
});

describe('a version conflict keeps both sides', () => {
  async function conflicted() {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Общая', 'исходный текст');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    storage.changeElsewhere('note-a', 'Из другого окна');
    type(t.ws, 'мой текст');
    await advance(700);
    return t;
  }

  test('says so beside the note, keeps the local text and does not retry the stale version', async () => {
    const t = await conflicted();
    expect(t.ws().conflict).toEqual({ noteId: 'note-a', message: CONFLICT_MESSAGE, inTrash: false });
    expect(t.ws().error).toBe(CONFLICT_MESSAGE);
    expect(t.ws().activeNote?.document.blocks[0]!.content[0]!.text).toBe('мой текст');
    type(t.ws, 'мой текст дальше');
    await advance(3000);
    expect(t.storage.puts).toHaveLength(1);
  });

  test('"Сохранить мою версию копией" saves the local text as a new note; the stored one is untouched', async () => {
    const t = await conflicted();
    act(() => t.ws().saveConflictAsCopy());
    await advance(700);
    const copy = t.ws().activeNote!;
    expect(copy.id).not.toBe('note-a');
    expect(copy.isNew).toBe(false);
    expect(t.storage.notes.get(copy.id)!.content).toContain('мой текст');
    expect(copy.title).toBe('Общая (копия)');
    expect(t.storage.notes.get('note-a')!.title).toBe('Из другого окна');
  });

  test('"Загрузить сохранённую" opens the stored version', async () => {
    const t = await conflicted();
    await act(() => t.ws().reloadConflictedNote());
    expect(t.ws().conflict).toBeNull();
    expect(t.ws().activeNote).toMatchObject({ id: 'note-a', title: 'Из другого окна', version: 2 });
  });
});

describe('nothing is lost when the page goes', () => {
  test('a flush waits for the running save, then saves the rest', async () => {
    const t = setup();
    await advance(50);
    type(t.ws, 'начало');
    t.storage.holdPuts = true;
    await advance(600);
    type(t.ws, 'начало и конец');
    let flushed = false;
    act(() => void t.ws().flushAndWait().then(() => (flushed = true)));
    t.storage.holdPuts = false;
    await act(async () => t.storage.held[0]!.release());
    await advance(10);
    expect(flushed).toBe(true);
    expect(t.storage.puts).toHaveLength(2);
    expect([...t.storage.notes.values()][0]!.content).toContain('начало и конец');
    expect(t.drafts.read('u1')).toEqual([]);
  });

  test('a flush that cannot reach the server keeps the words locally; the next visit offers them and restores them as a new version', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Дневник', 'было');
    const drafts = memoryDrafts();
    const first = setup(storage, drafts);
    await advance(50);
    await act(async () => void (await first.ws().openNote('note-a')));
    type(first.ws, 'было и стало');
    storage.putError = () => new TypeError('Failed to fetch');
    await act(() => first.ws().flushAndWait());
    expect(drafts.read('u1')).toMatchObject([{ noteId: 'note-a', baseVersion: 1 }]);
    first.hook.unmount();
    storage.putError = null;

    const second = setup(storage, drafts);
    await advance(50);
    expect(second.ws().restorableDrafts.map((draft) => draft.noteId)).toEqual(['note-a']);
    await act(() => second.ws().restoreDraft('note-a'));
    expect(second.ws().activeNote).toMatchObject({ id: 'note-a', version: 1 });
    await advance(700);
    expect(storage.notes.get('note-a')).toMatchObject({ version: 2 });
    expect(storage.notes.get('note-a')!.content).toContain('было и стало');
    expect(drafts.read('u1')).toEqual([]);
  });

  test('a draft of a note changed meanwhile comes back as a new note', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Дневник', 'было');
    const drafts = memoryDrafts();
    drafts.keep('u1', { noteId: 'note-a', title: 'Дневник', document: doc('note-a', 'мои слова'), entities: [], mood: null, baseVersion: 1, keptAt: '2025-06-10T08:00:00Z' });
    storage.changeElsewhere('note-a', 'Дневник (другое окно)');
    const t = setup(storage, drafts);
    await advance(50);
    await act(() => t.ws().restoreDraft('note-a'));
    const restored = t.ws().activeNote!;
    expect(restored.id).not.toBe('note-a');
    await advance(700);
    expect(storage.notes.get(restored.id)!.content).toContain('мои слова');
    expect(storage.notes.get('note-a')!.title).toBe('Дневник (другое окно)');
  });

  test('a 401 on a save drops the open note and the cached list, keeping the words as a draft', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'a');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    storage.putError = () => new BackendClientError('Unauthorized', { statusCode: 401 });
    type(t.ws, 'несохранённое');
    const cachedList = t.queryClient.getQueryCache().find({ queryKey: QueryKeys.backend.notes.listInfinite() });
    await advance(700);
    expect(t.ws().activeNote?.id).not.toBe('note-a');
    expect(t.queryClient.getQueryCache().find({ queryKey: QueryKeys.backend.notes.listInfinite() })).not.toBe(cachedList);
    expect(t.drafts.read('u1')[0]!.document.blocks[0]!.content[0]!.text).toBe('несохранённое');
  });
});

describe('drafts are written while typing and always come back', () => {
  const text = (t: ReturnType<typeof setup>, noteId = 'note-a') => t.drafts.read('u1').filter((draft) => draft.noteId === noteId).map((draft) => draft.document.blocks[0]!.content[0]!.text);

  test('the first change is written at once, later ones at most once a second', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'было');
    storage.putError = () => new TypeError('Failed to fetch');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    type(t.ws, 'было 1');
    expect(text(t)).toEqual(['было 1']);
    type(t.ws, 'было 12');
    await advance(300);
    expect(text(t)).toEqual(['было 1']);
    await advance(700);
    expect(text(t)).toEqual(['было 12']);
  });

  test('words left by a crashed page are put back into the note they belong to, saved at once, and "Отменить" returns to the stored text', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Дневник', 'было');
    const drafts = memoryDrafts();
    drafts.keep('u1', { noteId: 'note-a', title: 'Дневник', document: doc('note-a', 'было и не сохранилось'), entities: [], mood: null, baseVersion: 1, sessionId: 'crashed', keptAt: '2025-06-10T11:00:00Z' });
    const t = setup(storage, drafts);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    expect(t.ws().restoredDraft?.noteId).toBe('note-a');
    await advance(10);
    expect(storage.notes.get('note-a')).toMatchObject({ version: 2 });
    expect(storage.notes.get('note-a')!.content).toContain('было и не сохранилось');
    expect(drafts.read('u1')).toEqual([]);
    act(() => t.ws().undoRestore());
    await advance(10);
    expect(storage.notes.get('note-a')!.content).not.toContain('не сохранилось');
    expect(t.ws().activeNote?.document.blocks[0]!.content[0]!.text).toBe('было');
    // The words stay offered, as a copy.
    expect(t.ws().restorableDrafts.map((draft) => draft.document.blocks[0]!.content[0]!.text)).toEqual(['было и не сохранилось']);
  });

  test('a draft written on an older version is offered beside the stored text, never put over it', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Дневник', 'было');
    storage.changeElsewhere('note-a', 'Дневник');
    const drafts = memoryDrafts();
    drafts.keep('u1', { noteId: 'note-a', title: 'Дневник', document: doc('note-a', 'мои слова'), entities: [], mood: null, baseVersion: 1, sessionId: 'crashed', keptAt: '2025-06-10T11:00:00Z' });
    const t = setup(storage, drafts);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    await advance(700);
    expect(t.ws().restoredDraft).toBeNull();
    expect(storage.puts).toHaveLength(0);
    expect(t.ws().restorableDrafts.map((draft) => draft.noteId)).toEqual(['note-a']);
  });

  test('a page leaving while a save is on its way sends nothing beside it; its draft follows that save and is put back at the next open', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Дневник', 'было');
    const drafts = memoryDrafts();
    const first = setup(storage, drafts);
    await advance(50);
    await act(async () => void (await first.ws().openNote('note-a')));
    type(first.ws, 'было раз');
    storage.holdPuts = true;
    await advance(600);
    type(first.ws, 'было раз два');
    act(() => first.ws().flushAsPageLeaves());
    expect(storage.puts.filter((put) => put.keepalive)).toHaveLength(0);
    storage.holdPuts = false;
    await act(async () => storage.held[0]!.release());
    first.hook.unmount();
    expect(storage.notes.get('note-a')).toMatchObject({ version: 2 });

    const second = setup(storage, drafts);
    await advance(50);
    await act(async () => void (await second.ws().openNote('note-a')));
    await advance(10);
    expect(storage.notes.get('note-a')).toMatchObject({ version: 3 });
    expect(storage.notes.get('note-a')!.content).toContain('было раз два');
  });

  test('a body too large for a keepalive request is left to the draft', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Длинная', 'x');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    type(t.ws, 'ж'.repeat(40_000));
    act(() => t.ws().flushAsPageLeaves());
    expect(storage.puts).toHaveLength(0);
    expect(text(t)[0]).toHaveLength(40_000);
  });

  test('words typed under a conflict are kept as a draft when the view goes', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Общая', 'исходный текст');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    storage.changeElsewhere('note-a', 'Из другого окна');
    type(t.ws, 'мой текст');
    await advance(700);
    expect(t.ws().conflict).not.toBeNull();
    type(t.ws, 'мой текст после конфликта');
    t.hook.unmount();
    expect(text(t)).toEqual(['мой текст после конфликта']);
  });

  test('"Загрузить сохранённую" keeps the words of this page in browser storage and leaves other pages\' drafts alone', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'Общая', 'исходный текст');
    const drafts = memoryDrafts();
    const t = setup(storage, drafts);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    storage.changeElsewhere('note-a', 'Из другого окна');
    drafts.keep('u1', { noteId: 'note-a', title: 'Общая', document: doc('note-a', 'слова другой вкладки'), entities: [], mood: null, baseVersion: 1, sessionId: 'other', keptAt: '2025-06-10T11:00:00Z' });
    type(t.ws, 'мой текст');
    await advance(700);
    await act(() => t.ws().reloadConflictedNote());
    expect(t.ws().activeNote).toMatchObject({ title: 'Из другого окна' });
    expect(text(t).sort()).toEqual(['мой текст', 'слова другой вкладки']);
  });
});

describe('saves that find no server are tried again by themselves', () => {
  test('after 1, 2, 4 s, and at once when asked; the open note says why it waits', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'было');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    storage.putError = () => new TypeError('Failed to fetch');
    type(t.ws, 'было и стало');
    await advance(600);
    expect(storage.puts).toHaveLength(1);
    expect(t.ws().saveTrouble).toEqual({ kind: 'offline' });
    await advance(1000);
    expect(storage.puts).toHaveLength(2);
    await advance(2000);
    expect(storage.puts).toHaveLength(3);
    storage.putError = null;
    act(() => t.ws().retrySaves());
    await advance(10);
    expect(storage.puts).toHaveLength(4);
    expect(storage.notes.get('note-a')!.content).toContain('было и стало');
    expect(t.ws()).toMatchObject({ isDirty: false, saveTrouble: null });
    await advance(60_000);
    expect(storage.puts).toHaveLength(4);
  });

  test.each([
    ['full', 507, 'storage_full', 'На сервере закончилось место: изменения не сохранены. Освободите место на диске и попробуйте снова.'],
    ['unavailable', 503, 'storage_unavailable', 'Хранилище сейчас недоступно: изменения не сохранены. Попробуйте ещё раз чуть позже.'],
  ])('a storage that is %s says so in Russian, keeps trying, and the message goes with the first save through', async (_kind, status, code, message) => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'было');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    storage.putError = () => new BackendClientError(message, { statusCode: status, code });
    type(t.ws, 'было и стало');
    await advance(600);
    expect(t.ws()).toMatchObject({ error: message, saveTrouble: { kind: 'offline' }, isDirty: true });
    storage.putError = null;
    await advance(1000);
    expect(storage.notes.get('note-a')!.content).toContain('было и стало');
    expect(t.ws()).toMatchObject({ error: null, saveTrouble: null, isDirty: false });
  });

  test('a refused save is not tried again; its words stay as a draft', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'было');
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    storage.putError = () => new BackendClientError('Слишком большая заметка.', { statusCode: 413 });
    type(t.ws, 'было и стало');
    await advance(600);
    await advance(60_000);
    expect(storage.puts).toHaveLength(1);
    expect(t.ws().saveTrouble).toEqual({ kind: 'refused', message: 'Слишком большая заметка.' });
    expect(t.drafts.read('u1')).toHaveLength(1);
  });
});

describe('keys typed through a note switch', () => {
  test('go to the note they were typed into, while the next one loads and after it opened', async () => {
    const storage = new FakeStorage();
    storage.seed('note-a', 'А', 'a');
    storage.seed('note-b', 'Б', 'b');
    let releaseB = () => {};
    storage.getDelay = (id) => (id === 'note-b' ? new Promise<void>((resolve) => (releaseB = resolve)) : Promise.resolve());
    const t = setup(storage);
    await advance(50);
    await act(async () => void (await t.ws().openNote('note-a')));
    type(t.ws, 'один');
    let opening: Promise<unknown> = Promise.resolve();
    act(() => void (opening = t.ws().openNote('note-b')));
    act(() => t.ws().typeInto('note-a', ' два'));
    await advance(0);
    await act(async () => {
      releaseB();
      await opening;
    });
    expect(t.ws().activeNote?.id).toBe('note-b');
    act(() => t.ws().typeInto('note-a', ' три'));
    await advance(10);
    expect(JSON.parse(storage.notes.get('note-a')!.content).document.blocks[0].content[0].text).toBe('один два три');
    expect(t.ws().activeNote?.document.blocks[0]!.content[0]!.text).toBe('b');
  });
});
