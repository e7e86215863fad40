import type { ActiveNote } from '../../api';
import { createBlock, createDocument } from '../../core';
import { mergeDraft, type LocalDraft } from './localDrafts';
import { isOpenDirty, leavePlan, NO_OPEN_NOTE, openedNote, openNoteTransition, type LeaveReason, type OpenNoteEvent, type OpenNoteState } from './openNote';

function note(id: string, text: string, stored = true): ActiveNote {
  const document = createDocument([createBlock('paragraph', [{ text, marks: [] }])], id);
  return stored ? { id, title: '', document, entities: [], version: 3, updatedAt: '2025-06-10T09:00:00Z', isNew: false } : { id, title: '', document, entities: [], isNew: true };
}

const typed = (noteId: string, text: string): OpenNoteEvent => ({ type: 'edited', noteId, change: (current) => ({ ...current, title: text }) });

function run(events: readonly OpenNoteEvent[], from: OpenNoteState = NO_OPEN_NOTE): OpenNoteState {
  return events.reduce(openNoteTransition, from);
}

const loadA: OpenNoteEvent[] = [
  { type: 'load-started', noteId: 'a', seq: 1 },
  { type: 'loaded', seq: 1, note: note('a', 'стало'), origin: 1, editorKey: 'a:1', edited: false },
];

describe('the open note moves through its phases', () => {
  test.each<[string, OpenNoteEvent[], { phase: string; dirty: boolean; id: string | null; version?: number }]>([
    ['a blank new note is not dirty', [{ type: 'created', note: note('n', '', false), origin: 1, edited: false }], { phase: 'editing', dirty: false, id: 'n' }],
    ['a new note made from kept words is dirty at once', [{ type: 'created', note: note('n', 'слова', false), origin: 1, edited: true }], { phase: 'editing', dirty: true, id: 'n' }],
    ['a loaded note is clean', loadA, { phase: 'editing', dirty: false, id: 'a', version: 3 }],
    ['typing makes it dirty', [...loadA, typed('a', 'x')], { phase: 'editing', dirty: true, id: 'a' }],
    ['keys for another note change nothing', [...loadA, typed('b', 'x')], { phase: 'editing', dirty: false, id: 'a' }],
    ['a save of what was typed cleans it and moves the version', [...loadA, typed('a', 'x'), { type: 'save-started', origin: 1, revision: 1 }, { type: 'saved', origin: 1, revision: 1, version: 4, updatedAt: 't' }], { phase: 'editing', dirty: false, id: 'a', version: 4 }],
    ['words typed during the save stay dirty after it', [...loadA, typed('a', 'x'), { type: 'save-started', origin: 1, revision: 1 }, typed('a', 'xy'), { type: 'saved', origin: 1, revision: 1, version: 4, updatedAt: 't' }], { phase: 'editing', dirty: true, id: 'a', version: 4 }],
    ['an answer for an earlier opening changes nothing', [...loadA, typed('a', 'x'), { type: 'saved', origin: 0, revision: 1, version: 9, updatedAt: 't' }], { phase: 'editing', dirty: true, id: 'a', version: 3 }],
    ['a conflict keeps the words', [...loadA, typed('a', 'x'), { type: 'conflicted', origin: 1, message: 'm' }], { phase: 'conflict', dirty: true, id: 'a' }],
    ['while the next note loads the shown one stays editable', [...loadA, { type: 'load-started', noteId: 'b', seq: 2 }, typed('a', 'x')], { phase: 'loading', dirty: true, id: 'a' }],
    ['a failed load returns to the note that was open', [...loadA, typed('a', 'x'), { type: 'load-started', noteId: 'b', seq: 2 }, { type: 'load-failed', seq: 2 }], { phase: 'editing', dirty: true, id: 'a' }],
    ['a load replaced by a later one is ignored', [...loadA, { type: 'load-started', noteId: 'b', seq: 2 }, { type: 'load-started', noteId: 'c', seq: 3 }, { type: 'loaded', seq: 2, note: note('b', ''), origin: 2, editorKey: 'b', edited: false }], { phase: 'loading', dirty: false, id: 'a' }],
    ['a note being deleted takes no more keys', [...loadA, { type: 'delete-started', noteId: 'a' }, typed('a', 'x')], { phase: 'deleting', dirty: false, id: 'a' }],
    ['a failed deletion gives the note back', [...loadA, { type: 'delete-started', noteId: 'a' }, { type: 'delete-failed', noteId: 'a' }], { phase: 'editing', dirty: false, id: 'a' }],
    ['an unreachable server keeps the words and says so', [...loadA, typed('a', 'x'), { type: 'save-started', origin: 1, revision: 1 }, { type: 'save-failed', origin: 1, trouble: { kind: 'offline' } }], { phase: 'editing', dirty: true, id: 'a' }],
    ['closing leaves nothing open', [...loadA, { type: 'closed' }], { phase: 'none', dirty: false, id: null }],
  ])('%s', (_name, events, expected) => {
    const state = run(events);
    const open = openedNote(state);
    expect({ phase: state.phase, dirty: isOpenDirty(open), id: open?.note.id ?? null }).toEqual({ phase: expected.phase, dirty: expected.dirty, id: expected.id });
    if (expected.version !== undefined) expect(open?.savedVersion).toBe(expected.version);
  });

  test('a conflict that arrives while the next note loads is remembered for leaving it', () => {
    const state = run([...loadA, typed('a', 'x'), { type: 'load-started', noteId: 'b', seq: 2 }, { type: 'conflicted', origin: 1, message: 'm' }]);
    expect(state.phase === 'loading' && state.from.phase).toBe('conflict');
    expect(leavePlan(state, 'switch', true)).toEqual({ draft: true, send: 'none' });
  });
});

describe('one rule for unsaved words on leaving', () => {
  const dirty = run([...loadA, typed('a', 'x')]);
  const clean = run(loadA);
  const conflicted = run([...loadA, typed('a', 'x'), { type: 'conflicted', origin: 1, message: 'm' }]);
  const deleting = run([...loadA, typed('a', 'x'), { type: 'delete-started', noteId: 'a' }]);
  test.each<[string, OpenNoteState, LeaveReason, boolean, { draft: boolean; send: string }]>([
    ['nothing open', NO_OPEN_NOTE, 'switch', true, { draft: false, send: 'none' }],
    ['saved words', clean, 'page-leave', true, { draft: false, send: 'none' }],
    ['an empty new note', dirty, 'switch', false, { draft: false, send: 'none' }],
    ['a switch', dirty, 'switch', true, { draft: true, send: 'queue' }],
    ['a new note', dirty, 'new-note', true, { draft: true, send: 'queue' }],
    ['the view going', dirty, 'session-end', true, { draft: true, send: 'queue' }],
    ['signing out', dirty, 'sign-out', true, { draft: true, send: 'wait' }],
    ['the statistics', dirty, 'statistics', true, { draft: true, send: 'wait' }],
    ['the window closing', dirty, 'window-close', true, { draft: true, send: 'wait' }],
    ['the page going', dirty, 'page-leave', true, { draft: true, send: 'keepalive' }],
    ['a refused token', dirty, 'signed-out-elsewhere', true, { draft: true, send: 'none' }],
    ['loading the stored version', dirty, 'conflict-reload', true, { draft: true, send: 'none' }],
    ['a conflict, whatever the reason', conflicted, 'page-leave', true, { draft: true, send: 'none' }],
    ['a conflict at the session end', conflicted, 'session-end', true, { draft: true, send: 'none' }],
    ['a note being deleted', deleting, 'switch', true, { draft: false, send: 'none' }],
  ])('%s', (_name, state, reason, worth, plan) => {
    expect(leavePlan(state, reason, worth)).toEqual(plan);
  });
});

describe('drafts of one note from two page sessions are merged, never replaced', () => {
  const document = createDocument([createBlock('paragraph', [{ text: 'слова', marks: [] }])], 'a');
  const draft = (sessionId: string, keptAt: string, title = sessionId): LocalDraft => ({ noteId: 'a', title, document, entities: [], mood: null, sessionId, keptAt });
  test.each<[string, LocalDraft[], LocalDraft, string[]]>([
    ['into nothing', [], draft('s1', '2'), ['s1']],
    ['a later draft of the same session replaces its own', [draft('s1', '1', 'old')], draft('s1', '2', 'new'), ['new']],
    ['an older draft of the same session never replaces a newer one', [draft('s1', '3', 'new')], draft('s1', '2', 'old'), ['new']],
    ['another session stays beside it, oldest first', [draft('s2', '5')], draft('s1', '4'), ['s1', 's2']],
    ['a third session joins the two', [draft('s1', '1'), draft('s2', '2')], draft('s3', '3'), ['s1', 's2', 's3']],
  ])('%s', (_name, drafts, incoming, titles) => {
    expect(mergeDraft(drafts, incoming).map((entry) => entry.title)).toEqual(titles);
  });
});
