import { describe, expect, it } from 'vitest';
import { exportFraction, exportStatusText, type ExportState } from './exportState';

describe('export status', () => {
  it.each<[string, ExportState, string, number | null]>([
    ['nothing before a start', { phase: 'idle' }, '', null],
    ['preparing until the first byte', { phase: 'running', progress: { received: 0, total: null } }, 'Готовим архив…', null],
    ['a share when the size is known', { phase: 'running', progress: { received: 524288, total: 1048576 } }, 'Загружено 50% (0.5 МБ)', 0.5],
    ['bytes alone when it is not', { phase: 'running', progress: { received: 3 * 1048576, total: null } }, 'Загружено 3.0 МБ', null],
    ['never past the whole', { phase: 'running', progress: { received: 20, total: 10 } }, 'Загружено 100% (0.0 МБ)', 1],
    ['the saved file', { phase: 'done', fileName: 'kov-export-2027-01-04.zip' }, 'Архив сохранён: kov-export-2027-01-04.zip', null],
    ['the reason of a failure', { phase: 'failed', message: 'Хранилище не подключено.' }, 'Не удалось экспортировать: Хранилище не подключено.', null],
  ])('%s', (_name, state, text, fraction) => {
    expect(exportStatusText(state)).toBe(text);
    expect(exportFraction(state)).toBe(fraction);
  });
});
