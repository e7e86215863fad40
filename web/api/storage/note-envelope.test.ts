import { describe, expect, test } from 'vitest';
import { createBlock, createDocument, DocumentValidationError } from '../../core';
import { buildNoteContent, noteFromWire } from './note-envelope';
import { blankNote, displayTitle, newNoteId, previewText, titleForSave } from './note-text';
import { connectionFromSessionQuery, serverErrorFromQuery, workspaceServerError } from './connection';
import { BackendClientError, AuthClientError } from '../transport/errors';
import type { Entity, Note } from './wire';

const paragraph = (text: string) => createBlock('paragraph', text === '' ? [] : [{ text, marks: [] }]);
const doc = (...texts: string[]) => createDocument(texts.map(paragraph), 'doc-1');
const texts = (note: { document: { blocks: { content: { text: string }[] }[] } }) =>
  note.document.blocks.map((block) => block.content.map((run) => run.text).join(''));
const wire = (content: string, extra: Partial<Note> = {}): Note => ({ id: 'n1', title: 'T', content, version: 2, updatedAt: '2024-01-01T00:00:00.000Z', ...extra });

const MOOD = { value: 80, label: 'good', currentActivities: [], plannedActivities: [], recordedAt: '2024-01-01T00:00:00.000Z' };
const BOOK: Entity = { id: 'e1', name: ' Война  и мир ', type: 'book' };

describe('note envelope', () => {
  test('a note without entities and mood is written with only format, version and document, indented by two', () => {
    const document = doc('Привет');
    const content = buildNoteContent(document, [], null);
    expect(Object.keys(JSON.parse(content))).toEqual(['format', 'version', 'document']);
    expect(content).toBe(JSON.stringify({ format: 'kov.document', version: 1, document }, null, 2));
  });

  test('entities are de-duplicated and the mood normalised into the envelope', () => {
    const content = JSON.parse(buildNoteContent(doc('x'), [BOOK, { id: 'e2', name: 'война и МИР', type: 'book' as const }], { ...MOOD, value: 101.6, label: 'nope' }));
    expect(Object.keys(content)).toEqual(['format', 'version', 'document', 'entities', 'mood']);
    expect(content.entities).toEqual([{ id: 'e1', name: 'Война и мир', type: 'book' }]);
    expect(content.mood).toMatchObject({ value: 100, label: 'great' });
  });

  test('an envelope reads back to the same document under the note id, with its entities and mood', () => {
    const note = noteFromWire(wire(buildNoteContent(doc('один', 'два'), [BOOK], MOOD)));
    expect(note).toMatchObject({ id: 'n1', title: 'T', version: 2, updatedAt: '2024-01-01T00:00:00.000Z', isNew: false });
    expect(note.document.id).toBe('n1');
    expect(texts(note)).toEqual(['один', 'два']);
    expect(note.entities).toEqual([{ id: 'e1', name: 'Война и мир', type: 'book' }]);
    expect(note.mood).toMatchObject({ value: 80, label: 'good' });
  });

  test.each([
    ['a bare document from before the envelope', JSON.stringify(doc('старый')), ['старый']],
    ['two lines, a blank line, a third line', 'первая\nвторая\n\nтретья', ['первая вторая', 'третья']],
    ['CR LF line breaks and runs of blank lines', 'a\r\nb\r\n\r\n\r\n\r\nc', ['a b', 'c']],
    ['JSON that is a number', '42', ['42']],
    ['JSON that is a list', '[1,2]', ['[1,2]']],
    ['JSON of another shape', '{"format":"other","document":{}}', ['{"format":"other","document":{}}']],
    ['empty content', '', ['']],
    ['only line breaks', '\n\n\n', ['']],
  ])('%s is read as its paragraphs', (_name, content, expected) => {
    const note = noteFromWire(wire(content));
    expect(texts(note)).toEqual(expected);
    expect(note.document.id).toBe('n1');
  });

  test.each([
    ['an envelope', JSON.stringify({ format: 'kov.document', version: 1, document: { id: 'd', version: 1, blocks: 'nope', crossBlockAnnotations: [] } })],
    ['a bare document', JSON.stringify({ id: 'd', version: 1, blocks: [{}], crossBlockAnnotations: [] })],
  ])('%s whose document does not validate fails the load', (_name, content) => {
    expect(() => noteFromWire(wire(content))).toThrow(DocumentValidationError);
  });

  test.each([
    ['mood null on the note hides the envelope mood', { mood: null }, null],
    ['no mood member takes the envelope mood', {}, 80],
    ['the note mood wins', { mood: { ...MOOD, value: 20 } }, 20],
  ])('%s', (_name, extra, value) => {
    const note = noteFromWire(wire(buildNoteContent(doc('x'), [], MOOD), extra as Partial<Note>));
    expect(note.mood?.value ?? null).toBe(value);
  });

  test('the note entities member wins over the envelope, and null falls back to it', () => {
    const content = buildNoteContent(doc('x'), [BOOK]);
    expect(noteFromWire(wire(content, { entities: [{ id: 'p', name: 'Kov', type: 'project' }] })).entities.map((e) => e.id)).toEqual(['p']);
    expect(noteFromWire(wire(content, { entities: null as never })).entities.map((e) => e.id)).toEqual(['e1']);
  });
});

describe('note text', () => {
  test.each([
    ['  Заголовок  ', doc('текст'), 'Заголовок'],
    ['', doc('', '  первый   текст ', 'второй'), 'первый текст'],
    [' ', doc('x'.repeat(150)), 'x'.repeat(120)],
    ['', doc('', ' '), ''],
  ])('displayTitle(%j, …) is %j', (title, document, expected) => {
    expect(displayTitle(title, document)).toBe(expected);
  });

  test('titleForSave falls back to "Без названия"', () => {
    expect(titleForSave('', doc(''))).toBe('Без названия');
    expect(titleForSave('', doc('текст'))).toBe('текст');
  });

  test('previewText joins block texts until the limit and cuts there', () => {
    expect(previewText(doc('  один ', '', 'два  три'))).toBe('один два три');
    const long = previewText(doc('a'.repeat(100), 'b'.repeat(100), 'c'.repeat(10)));
    expect(long).toBe(`${'a'.repeat(100)} ${'b'.repeat(79)}`);
    expect(previewText(null)).toBe('');
  });

  test('a blank note has a fresh note- id shared by its document and one empty paragraph', () => {
    const note = blankNote();
    expect(note.id).toMatch(/^note-[0-9a-z]{8}$/);
    expect(note).toMatchObject({ title: '', entities: [], isNew: true });
    expect(note.document.id).toBe(note.id);
    expect(texts(note)).toEqual(['']);
    expect(newNoteId()).not.toBe(newNoteId());
  });
});

describe('storage connection', () => {
  const loading = { data: undefined, error: null, isLoading: true };
  test.each([
    ['loading without answer', loading, { status: 'checking', authenticated: false }],
    ['connected', { data: { authenticated: true, storageMode: 's3' }, error: null, isLoading: false }, { status: 'connected', authenticated: true, storageMode: 's3' }],
    ['not connected', { data: { authenticated: false }, error: null, isLoading: false }, { status: 'disconnected', authenticated: false }],
    ['a 503', { data: undefined, error: new BackendClientError('x', { statusCode: 503 }), isLoading: false }, { status: 'server-error', authenticated: false }],
    ['a 401', { data: undefined, error: new BackendClientError('x', { statusCode: 401 }), isLoading: false }, { status: 'disconnected', authenticated: false }],
    ['disabled', { data: undefined, error: null, isLoading: false }, { status: 'disconnected', authenticated: false }],
    ['no answer at all', { data: undefined, error: new TypeError('Failed to fetch'), isLoading: false }, { status: 'unreachable', authenticated: false }],
    ['a request given up on purpose', { data: undefined, error: new DOMException('aborted', 'AbortError'), isLoading: false }, { status: 'disconnected', authenticated: false }],
  ])('%s', (_name, query, expected) => {
    expect(connectionFromSessionQuery(query)).toEqual(expected);
  });

  test.each([
    ['an HTML page', '<!DOCTYPE html><html>Bad gateway</html>', 503, 'Сервер вернул HTTP 503.'],
    ['a short message', '  База   недоступна ', 500, 'База недоступна'],
    ['an overlong message', 'x'.repeat(181), 502, 'Сервер вернул HTTP 502.'],
    ['an empty message', '', 500, 'Сервер вернул HTTP 500.'],
  ])('the server error of %s', (_name, message, status, expected) => {
    expect(serverErrorFromQuery(new BackendClientError(message, { statusCode: status, code: 'c' }), 'notes')).toEqual({
      statusCode: status,
      message: expected,
      code: 'c',
      source: 'notes',
    });
  });

  test('only storage errors with status 5xx are server errors; the list counts only while connected', () => {
    expect(serverErrorFromQuery(new AuthClientError('x', { statusCode: 500 }), 'session')).toBeNull();
    expect(serverErrorFromQuery(new BackendClientError('x', { statusCode: 404 }), 'session')).toBeNull();
    const listError = new BackendClientError('down', { statusCode: 500 });
    const connected = { data: { authenticated: true }, error: null, isLoading: false };
    expect(workspaceServerError(connected, listError)?.source).toBe('notes');
    expect(workspaceServerError({ ...connected, data: { authenticated: false } }, listError)).toBeNull();
    expect(workspaceServerError({ data: undefined, error: listError, isLoading: false }, null)?.source).toBe('session');
  });
});
