import type { EditorSelection, NoteDocument } from '../model/types';
import type { NoteSearchResult } from '../plugins/note-link';
import { NoteLinkTrigger } from './NoteLinkTrigger';

const notes: NoteSearchResult[] = [
  { id: 'n1', title: 'Plugin System' },
  { id: 'n2', title: 'Planning' },
];

function fakeEditor(text: string, selection?: Partial<EditorSelection>) {
  const doc: NoteDocument = {
    id: 'd', version: 1, crossBlockAnnotations: [],
    blocks: [{ id: 'p', type: 'paragraph', attrs: {}, content: [{ text, marks: [] }], children: [], annotations: [] }],
  };
  const caret = { blockId: 'p', offset: text.length };
  return { doc, selection: { anchor: caret, head: caret, isCollapsed: true, ...selection }, dispatch: vi.fn(() => true) };
}

/** A search whose answers the test releases one by one. */
function deferredSearch() {
  const pending: Array<{ query: string; resolve: (r: NoteSearchResult[]) => void; reject: (e: Error) => void }> = [];
  const search = (query: string) => new Promise<NoteSearchResult[]>((resolve, reject) => pending.push({ query, resolve, reject }));
  return { search, pending };
}

test('opens on "[[" with the query after it and links the chosen note in its place', async () => {
  const editor = fakeEditor('see [[Pl');
  const trigger = new NoteLinkTrigger(editor, (q) => notes.filter((n) => n.title.startsWith(q)));
  await trigger.detect();
  expect(trigger.state).toMatchObject({ open: true, query: 'Pl', selectedIndex: 0, triggerOffset: 4, blockId: 'p' });
  trigger.moveSelection(-1);
  expect(trigger.state.selectedIndex).toBe(1);
  trigger.moveSelection(1);
  expect(trigger.state.selectedIndex).toBe(0);
  trigger.confirm();
  expect(editor.dispatch).toHaveBeenCalledWith({
    type: 'insertNoteLink',
    params: { noteId: 'n1', noteTitle: 'Plugin System', replaceFrom: 4, replaceTo: 8 },
    source: 'user',
  });
  expect(trigger.state.open).toBe(false);
});

test.each([
  ['no "[["', fakeEditor('plain'), true],
  ['"]]" after the "[["', fakeEditor('[[Pl]] x'), true],
  ['a selected range', fakeEditor('[[Pl', { isCollapsed: false }), true],
  ['no search function', fakeEditor('[[Pl'), false],
])('stays closed with %s', async (_name, editor, withSearch) => {
  const trigger = new NoteLinkTrigger(editor, withSearch ? () => notes : undefined);
  await trigger.detect();
  expect(trigger.state.open).toBe(false);
});

test('answers apply in the order they arrive; a failed search changes nothing', async () => {
  const editor = fakeEditor('[[P');
  const { search, pending } = deferredSearch();
  const trigger = new NoteLinkTrigger(editor, search);
  const first = trigger.detect();
  const second = trigger.detect();
  pending[1].resolve([notes[1]]);
  await second;
  pending[0].resolve(notes);
  await first;
  expect(trigger.state.results).toEqual(notes);
  const third = trigger.detect();
  pending[2].reject(new Error('offline'));
  await third;
  expect(trigger.state.results).toEqual(notes);
});

test('an answer that arrives after the trigger closed does not reopen it', async () => {
  const { search, pending } = deferredSearch();
  const trigger = new NoteLinkTrigger(fakeEditor('[[Pl'), search);
  const detecting = trigger.detect();
  trigger.close();
  pending[0].resolve(notes);
  await detecting;
  expect(trigger.state.open).toBe(false);
});

describe('the "create" row', () => {
  const created = { id: 'new-1', title: 'Новая тема' };
  it.each<[string, string, boolean]>([
    ['a query no title matches', 'see [[Новая тема', true],
    ['a title that matches exactly, in any case', 'see [[planning', false],
    ['a blank query', 'see [[  ', false],
  ])('is offered for %s: %s', async (_name, text, offered) => {
    const trigger = new NoteLinkTrigger(fakeEditor(text), (q) => notes.filter((n) => n.title.toLowerCase().startsWith(q.trim().toLowerCase())));
    trigger.setNoteCreator(async () => created);
    await trigger.detect();
    expect(trigger.state.canCreate).toBe(offered);
  });

  it('is not offered without a creator', async () => {
    const trigger = new NoteLinkTrigger(fakeEditor('see [[Новая'), () => []);
    await trigger.detect();
    expect(trigger.rowCount).toBe(0);
  });

  it('comes after the results, creates the note with the trimmed query and links it in place of "[[" and the query', async () => {
    const editor = fakeEditor('see [[Pl ');
    const creator = vi.fn(async () => ({ id: 'new-1', title: 'Pl' }));
    const trigger = new NoteLinkTrigger(editor, (q) => notes.filter((n) => n.title.startsWith(q.trim())));
    trigger.setNoteCreator(creator);
    await trigger.detect();
    expect(trigger.rowCount).toBe(3);
    trigger.moveSelection(-1);
    expect(trigger.state.selectedIndex).toBe(2);
    await trigger.confirm();
    expect(creator).toHaveBeenCalledWith('Pl');
    expect(editor.dispatch).toHaveBeenCalledWith({
      type: 'insertNoteLink',
      params: { noteId: 'new-1', noteTitle: 'Pl', replaceFrom: 4, replaceTo: 9 },
      source: 'user',
    });
    expect(trigger.state.open).toBe(false);
  });

  it('links nothing when the text changed while the note was created, or the creation failed', async () => {
    const editor = fakeEditor('see [[Тема');
    let finish: (note: NoteSearchResult) => void = () => {};
    const trigger = new NoteLinkTrigger(editor, () => []);
    trigger.setNoteCreator(() => new Promise((resolve) => (finish = resolve)));
    await trigger.detect();
    const done = trigger.confirm();
    editor.doc.blocks[0].content[0].text = 'see [[Тема!';
    editor.selection.anchor = editor.selection.head = { blockId: 'p', offset: 11 };
    finish(created);
    await done;
    expect(editor.dispatch).not.toHaveBeenCalled();

    const failing = new NoteLinkTrigger(fakeEditor('see [[Тема'), () => []);
    failing.setNoteCreator(() => Promise.reject(new Error('offline')));
    await failing.detect();
    await expect(failing.confirm()).resolves.toBeUndefined();
  });
});
