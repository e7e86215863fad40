import type { NoteRevision } from '../../api';
import { HISTORY_PANEL_START, historyPanelTransition, type HistoryPanelEvent } from './historyPanelState';
import { dayLabel, revisionDays, wordChange } from './revisionList';
import { diffTokens, diffWords, type DiffPiece } from './wordDiff';

const marked = (pieces: DiffPiece[]) => pieces.map((piece) => (piece.kind === 'same' ? piece.text : piece.kind === 'added' ? `+${piece.text}` : `-${piece.text}`)).join(' ');

test.each([
  ['same text', 'один два три', 'один два три', 'один два три'],
  ['a word the version has more', 'один три', 'один два три', 'один +два три'],
  ['a word the current text has more', 'один два три', 'один три', 'один -два три'],
  ['a word replaced', 'кот спит дома', 'кот ест дома', 'кот -спит +ест дома'],
  ['everything new', '', 'новые слова', '+новые +слова'],
  ['everything gone', 'старые слова', '', '-старые -слова'],
  ['lines kept as lines', 'первая\nвторая', 'первая\nновая\nвторая', 'первая \n +новая +\n вторая'],
  ['spaces do not count', '  один   два ', 'один два', 'один два'],
])('word comparison: %s', (_name, current, shown, expected) => {
  expect(marked(diffWords(current, shown))).toBe(expected);
});

test('a comparison keeps every word of both texts once', () => {
  const current = 'а б в г д е ж з и к'.split(' ');
  const shown = 'б в х г е ж и к л'.split(' ');
  const pieces = diffWords(current.join(' '), shown.join(' '));
  expect(pieces.filter((p) => p.kind !== 'added').map((p) => p.text)).toEqual(current);
  expect(pieces.filter((p) => p.kind !== 'removed').map((p) => p.text)).toEqual(shown);
});

test('a note rewritten past the comparison table is shown replaced as a whole, never dropped', () => {
  const current = Array.from({ length: 2500 }, (_, i) => `a${i}`).join(' ');
  const shown = Array.from({ length: 2500 }, (_, i) => `b${i}`).join(' ');
  const pieces = diffWords(`общее ${current} конец`, `общее ${shown} конец`);
  expect(pieces[0]).toEqual({ text: 'общее', kind: 'same' });
  expect(pieces.at(-1)).toEqual({ text: 'конец', kind: 'same' });
  expect(pieces.filter((p) => p.kind === 'removed')).toHaveLength(2500);
  expect(pieces.filter((p) => p.kind === 'added')).toHaveLength(2500);
});

test('tokens are words and line breaks', () => {
  expect(diffTokens('раз  два\n\nтри')).toEqual(['раз', 'два', '\n', '\n', 'три']);
});

const revision = (id: string, savedAt: string, words: number, kind: NoteRevision['kind'] = 'save'): NoteRevision => ({ id, version: 1, title: 't', savedAt, kind, words });

test.each([
  [120, 0, '+120 слов'],
  [1, 0, '+1 слово'],
  [10, 13, '−3 слова'],
  [21, 0, '+21 слово'],
  [7, 7, 'без изменений'],
])('change in words %i after %i: %s', (words, older, expected) => {
  expect(wordChange(revision('a', '2027-01-04T10:00:00Z', words), revision('b', '2027-01-04T09:00:00Z', older))).toBe(expected);
});

test('the oldest revision listed shows its own count', () => {
  expect(wordChange(revision('a', '2027-01-04T10:00:00Z', 45), undefined)).toBe('45 слов');
});

test('revisions are grouped by day: today, yesterday, then dates, in the order listed', () => {
  const now = new Date(2027, 0, 4, 15, 0);
  const at = (day: number, hour: number) => new Date(2027, 0, day, hour, 5).toISOString();
  const days = revisionDays(
    [revision('5', at(4, 14), 30), revision('4', at(4, 9), 25, 'restore'), revision('3', at(3, 22), 20, 'conflict'), revision('2', at(1, 8), 20), revision('1', at(1, 7), 0)],
    now,
  );
  expect(days.map((day) => day.label)).toEqual(['Сегодня', 'Вчера', '1 января 2027']);
  expect(days.map((day) => day.lines.map((line) => line.revision.id))).toEqual([['5', '4'], ['3'], ['2', '1']]);
  expect(days[0]!.lines.map((line) => [line.time, line.kindLabel, line.change])).toEqual([
    ['14:05', 'Сохранение', '+5 слов'],
    ['09:05', 'До восстановления', '+5 слов'],
  ]);
  expect(days[1]!.lines[0]!.kindLabel).toBe('Текст из конфликта');
  expect(days[2]!.lines.map((line) => line.change)).toEqual(['+20 слов', '0 слов']);
  expect(dayLabel(new Date(2026, 11, 31, 23, 59), now)).toBe('31 декабря 2026');
});

test('the history panel: one revision chosen at a time, nothing else chosen while a restore runs', () => {
  const run = (events: HistoryPanelEvent[]) => events.reduce(historyPanelTransition, HISTORY_PANEL_START);
  expect(run([{ type: 'restore-started' }])).toEqual(HISTORY_PANEL_START);
  expect(run([{ type: 'select', revisionId: 'r1' }, { type: 'select', revisionId: 'r2' }]).selectedId).toBe('r2');
  const restoring = run([{ type: 'select', revisionId: 'r1' }, { type: 'restore-started' }]);
  expect(restoring).toEqual({ selectedId: 'r1', restoring: true, error: null });
  expect(historyPanelTransition(restoring, { type: 'select', revisionId: 'r2' })).toBe(restoring);
  expect(historyPanelTransition(restoring, { type: 'back' })).toBe(restoring);
  const failed = historyPanelTransition(restoring, { type: 'restore-failed', error: 'нет сети' });
  expect(failed).toEqual({ selectedId: 'r1', restoring: false, error: 'нет сети' });
  expect(historyPanelTransition(failed, { type: 'restore-started' })).toEqual(restoring);
  expect(historyPanelTransition(restoring, { type: 'restore-done' })).toEqual(HISTORY_PANEL_START);
});
