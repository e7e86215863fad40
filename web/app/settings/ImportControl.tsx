import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { getImportJob, importMediaType, QueryKeys, startImport } from '../../api';
import { IMPORT_IDLE, importErrors, importFraction, importStatusText, withJob, type ImportState } from './importState';
import { errorText } from '../../lib/errors';

/** How often the job is asked about while it runs. */
export const IMPORT_POLL_MS = 400;

function messageOf(error: unknown): string {
  return errorText(error, 'сервер недоступен');
}

/** "Импортировать…": picks a .zip, .md or .json, sends it and follows the job to its end. */
export function ImportControl() {
  const [state, setState] = useState<ImportState>(IMPORT_IDLE);
  const picker = useRef<HTMLInputElement>(null);
  const alive = useRef(true);
  const queryClient = useQueryClient();
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const follow = useCallback(
    async (importId: string) => {
      for (;;) {
        const job = await getImportJob(importId);
        if (!alive.current) return;
        setState((current) => withJob(current, job));
        if (job.state !== 'running') {
          void queryClient.invalidateQueries({ queryKey: QueryKeys.backend.notes.all });
          void queryClient.invalidateQueries({ queryKey: QueryKeys.backend.entities });
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, IMPORT_POLL_MS));
      }
    },
    [queryClient],
  );

  const pick = useCallback(
    async (file: File) => {
      const mediaType = importMediaType(file.name);
      if (mediaType === null) {
        setState({ phase: 'refused', fileName: file.name, message: 'выберите файл .zip, .md или .json.' });
        return;
      }
      setState({ phase: 'uploading', fileName: file.name });
      try {
        const importId = await startImport(file, mediaType, file.name);
        setState({ phase: 'running', fileName: file.name, job: null });
        await follow(importId);
      } catch (error) {
        if (alive.current) setState({ phase: 'refused', fileName: file.name, message: messageOf(error) });
      }
    },
    [follow],
  );

  const busy = state.phase === 'uploading' || state.phase === 'running';
  const fraction = importFraction(state);
  const status = importStatusText(state);
  const errors = importErrors(state);
  return (
    <div className="flex flex-col gap-1">
      <input
        ref={picker}
        type="file"
        accept=".zip,.md,.markdown,.json,application/zip,text/markdown,application/json"
        className="hidden"
        data-testid="import-file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void pick(file);
        }}
      />
      <button
        type="button"
        onClick={() => picker.current?.click()}
        disabled={busy}
        className="h-9 rounded-full border border-border-dim px-4 text-left text-sm font-semibold text-ink hover:bg-surface-2 disabled:cursor-progress disabled:opacity-60"
      >
        Импортировать…
      </button>
      {busy ? <progress aria-label="Импорт" className="kov-transfer-progress h-1.5 w-full" max={1} value={fraction ?? undefined} /> : null}
      {status !== '' ? (
        <p role="status" className={state.phase === 'refused' ? 'text-xs text-[#b65a6b]' : 'text-xs text-ink-soft'}>
          {status}
        </p>
      ) : null}
      {errors.length > 0 ? (
        <ul aria-label="Ошибки импорта" className="flex flex-col gap-0.5 text-xs text-[#b65a6b]">
          {errors.map((error, index) => (
            <li key={`${error.file}-${index}`}>{error.file === '' ? error.message : `${error.file}: ${error.message}`}</li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
