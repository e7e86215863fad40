import type { ImportFileError, ImportJob } from '../../api';

/** Where "Импортировать…" stands. */
export type ImportState =
  | { readonly phase: 'idle' }
  | { readonly phase: 'uploading'; readonly fileName: string }
  | { readonly phase: 'running'; readonly fileName: string; readonly job: ImportJob | null }
  | { readonly phase: 'finished'; readonly fileName: string; readonly job: ImportJob }
  | { readonly phase: 'refused'; readonly fileName: string; readonly message: string };

export const IMPORT_IDLE: ImportState = { phase: 'idle' };

/** The state after the job's latest answer. */
export function withJob(state: ImportState, job: ImportJob): ImportState {
  if (state.phase !== 'running' && state.phase !== 'uploading') return state;
  return job.state === 'running' ? { phase: 'running', fileName: state.fileName, job } : { phase: 'finished', fileName: state.fileName, job };
}

/** The share done, 0 to 1, or null before the job knows its size. */
export function importFraction(state: ImportState): number | null {
  if (state.phase !== 'running' || state.job === null || state.job.total === 0) return null;
  return Math.min(1, state.job.done / state.job.total);
}

/** The line that sums the state up; empty when there is nothing to say. */
export function importStatusText(state: ImportState): string {
  switch (state.phase) {
    case 'idle':
      return '';
    case 'uploading':
      return `Отправляем ${state.fileName}…`;
    case 'running':
      return state.job === null || state.job.total === 0 ? `Импортируем ${state.fileName}…` : `Импортируем: ${state.job.done} из ${state.job.total}`;
    case 'finished':
      return state.job.state === 'done'
        ? `Импортировано: ${state.job.imported}, пропущено: ${state.job.skipped}`
        : `Импорт прервался. Импортировано: ${state.job.imported}, пропущено: ${state.job.skipped}`;
    case 'refused':
      return `Не удалось импортировать ${state.fileName}: ${state.message}`;
  }
}

/** The errors to list per file. */
export function importErrors(state: ImportState): readonly ImportFileError[] {
  return state.phase === 'finished' ? state.job.errors : [];
}
