import type { ActiveNote, Note, NoteSummary } from '../../api';
import type { NoteDocument } from '../../core';
import { paragraph } from '../../core/test-fixtures';
import { resolveNotePreview, type NotePreviewSources } from './notePreview';

function docOf(...texts: string[]): NoteDocument {
  return { id: 'doc', version: 1, blocks: texts.map((text, index) => paragraph(`b${index}`, text)), crossBlockAnnotations: [] };
}

const open: ActiveNote = { id: 'note-open', title: '  ', document: docOf('Первая строка', 'вторая'), entities: [], isNew: false };
const listed = (summary: Partial<NoteSummary>): NoteSummary => ({ id: 'note-listed', title: '', updatedAt: '2025-01-01T00:00:00Z', ...summary }) as NoteSummary;

function sources(overrides: Partial<NotePreviewSources> = {}): NotePreviewSources {
  return { activeNote: open, notes: [], fetchNote: () => Promise.reject(new Error('offline')), ...overrides };
}

test.each([
  ['a blank id', '   ', sources(), null],
  ['the open note, titled by its first line', ' note-open ', sources(), { id: 'note-open', title: 'Первая строка', preview: 'Первая строка вторая' }],
  [
    'an empty open note',
    'note-open',
    sources({ activeNote: { ...open, document: docOf('') } }),
    { id: 'note-open', title: 'Без названия', preview: null },
  ],
  ['a listed note with a title', 'note-listed', sources({ notes: [listed({ title: 'Планы', preview: 'на неделю' })] }), { id: 'note-listed', title: 'Планы', preview: 'на неделю' }],
  ['a listed note titled by its preview', 'note-listed', sources({ notes: [listed({ title: ' ', preview: 'на неделю' })] }), { id: 'note-listed', title: 'на неделю', preview: 'на неделю' }],
  ['a listed note with neither', 'note-listed', sources({ notes: [listed({ title: '', preview: '' })] }), { id: 'note-listed', title: 'Без названия', preview: null }],
  ['a note that cannot be fetched', 'note-far', sources(), null],
])('%s', async (_case, id, from, expected) => {
  expect(await resolveNotePreview(id, from)).toEqual(expected);
});

test('a note neither open nor listed is fetched and read as stored', async () => {
  const stored: Note = { id: 'note-far', title: 'Далёкая', content: JSON.stringify(docOf('Текст издалека')), version: 3, updatedAt: '2025-01-02T00:00:00Z' } as Note;
  const fetchNote = vi.fn(async () => stored);
  expect(await resolveNotePreview('note-far', sources({ fetchNote }))).toEqual({ id: 'note-far', title: 'Далёкая', preview: 'Текст издалека' });
  expect(fetchNote).toHaveBeenCalledWith('note-far');
});
