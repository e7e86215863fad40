import { useCallback, useRef, useState } from 'react';
import { downloadExport } from '../../api';
import { EXPORT_IDLE, exportFraction, exportStatusText, type ExportState } from './exportState';
import { errorText } from '../../lib/errors';

/** Hands a downloaded file to the browser as a saved file. */
function saveFile(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

function messageOf(error: unknown): string {
  return errorText(error, 'сервер недоступен');
}

/** "Экспортировать всё": downloads the archive with its progress, then saves it. */
export function ExportControl() {
  const [state, setState] = useState<ExportState>(EXPORT_IDLE);
  const running = useRef(false);
  const start = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setState({ phase: 'running', progress: { received: 0, total: null } });
    try {
      const archive = await downloadExport((progress) => setState({ phase: 'running', progress }));
      saveFile(archive.blob, archive.fileName);
      setState({ phase: 'done', fileName: archive.fileName });
    } catch (error) {
      setState({ phase: 'failed', message: messageOf(error) });
    } finally {
      running.current = false;
    }
  }, []);
  const fraction = exportFraction(state);
  const status = exportStatusText(state);
  return (
    <div className="flex flex-col gap-1">
      <button
        type="button"
        onClick={() => void start()}
        disabled={state.phase === 'running'}
        className="h-9 rounded-full border border-border-dim px-4 text-left text-sm font-semibold text-ink hover:bg-surface-2 disabled:cursor-progress disabled:opacity-60"
      >
        Экспортировать всё
      </button>
      {state.phase === 'running' ? (
        <progress aria-label="Экспорт" className="kov-transfer-progress h-1.5 w-full" max={1} value={fraction ?? undefined} />
      ) : null}
      {status !== '' ? (
        <p role="status" className={state.phase === 'failed' ? 'text-xs text-[#b65a6b]' : 'text-xs text-ink-soft'}>
          {status}
        </p>
      ) : null}
    </div>
  );
}
