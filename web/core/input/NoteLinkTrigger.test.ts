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
