import { describe, expect, it } from 'vitest';
import { importMediaType, type ImportJob } from '../../api';
import { importErrors, importFraction, importStatusText, withJob, type ImportState } from './importState';

const job = (over: Partial<ImportJob>): ImportJob => ({ state: 'running', done: 0, total: 0, imported: 0, skipped: 0, errors: [], notes: [], ...over });

describe('import status', () => {
  it.each<[string, ImportState, string, number | null]>([
    ['sending', { phase: 'uploading', fileName: 'vault.zip' }, 'Отправляем vault.zip…', null],
    ['before the size is known', { phase: 'running', fileName: 'vault.zip', job: job({}) }, 'Импортируем vault.zip…', null],
    ['counting through', { phase: 'running', fileName: 'vault.zip', job: job({ done: 3, total: 12 }) }, 'Импортируем: 3 из 12', 0.25],
    ['done', { phase: 'finished', fileName: 'v.zip', job: job({ state: 'done', imported: 9, skipped: 2 }) }, 'Импортировано: 9, пропущено: 2', null],
    ['broken off', { phase: 'finished', fileName: 'v.zip', job: job({ state: 'failed', imported: 1 }) }, 'Импорт прервался. Импортировано: 1, пропущено: 0', null],
    ['refused', { phase: 'refused', fileName: 'x.zip', message: 'Файл не является zip-архивом.' }, 'Не удалось импортировать x.zip: Файл не является zip-архивом.', null],
  ])('%s', (_name, state, text, fraction) => {
    expect(importStatusText(state)).toBe(text);
    expect(importFraction(state)).toBe(fraction);
  });

  it('follows the job until it ends and then lists its errors per file', () => {
    let state: ImportState = { phase: 'uploading', fileName: 'v.zip' };
    state = withJob(state, job({ done: 1, total: 2 }));
    expect(state.phase).toBe('running');
    const errors = [{ file: 'Vault/broken.md', message: 'Файл должен быть в кодировке UTF-8.' }];
    state = withJob(state, job({ state: 'done', done: 2, total: 2, imported: 1, errors }));
    expect(state.phase).toBe('finished');
    expect(importErrors(state)).toEqual(errors);
    // A late answer does not reopen a finished import.
    expect(withJob(state, job({}))).toBe(state);
  });

  it.each([
    ['Vault.ZIP', 'application/zip'],
    ['заметка.md', 'text/markdown'],
    ['notes.markdown', 'text/markdown'],
    ['Journal.json', 'application/json'],
    ['photo.png', null],
  ])('%s is sent as %s', (name, type) => {
    expect(importMediaType(name)).toBe(type);
  });
});
