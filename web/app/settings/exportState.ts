import type { TransferProgress } from '../../api';

/** Where "Экспортировать всё" stands. */
export type ExportState =
  | { readonly phase: 'idle' }
  | { readonly phase: 'running'; readonly progress: TransferProgress }
  | { readonly phase: 'done'; readonly fileName: string }
  | { readonly phase: 'failed'; readonly message: string };

export const EXPORT_IDLE: ExportState = { phase: 'idle' };

/** The line under the button for a state; empty when there is nothing to say. */
export function exportStatusText(state: ExportState): string {
  switch (state.phase) {
    case 'idle':
      return '';
    case 'running': {
      const { received, total } = state.progress;
      if (received === 0) return 'Готовим архив…';
      const megabytes = (received / (1024 * 1024)).toFixed(1);
      return total !== null && total > 0 ? `Загружено ${Math.min(100, Math.round((received / total) * 100))}% (${megabytes} МБ)` : `Загружено ${megabytes} МБ`;
    }
    case 'done':
      return `Архив сохранён: ${state.fileName}`;
    case 'failed':
      return `Не удалось экспортировать: ${state.message}`;
  }
}

/** The share of the download done, 0 to 1, or null when unknown. */
export function exportFraction(state: ExportState): number | null {
  if (state.phase !== 'running' || state.progress.total === null || state.progress.total <= 0) return null;
  return Math.min(1, state.progress.received / state.progress.total);
}
