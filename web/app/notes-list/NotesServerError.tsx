import type { ServerErrorInfo } from '../../api';
import { Badge, BrandMark, LoadingOrbit, useRetryOnce } from '../shared';
import { errorText } from '../../lib/errors';

export interface NotesServerErrorProps {
  readonly error: ServerErrorInfo;
  readonly touchLayout: boolean;
  readonly immersiveChrome: boolean;
  readonly onRetry: () => Promise<void>;
}

/** The workspace's screen for a 5xx from the storage: what failed, and a retry that runs once at a time. */
export function NotesServerError({ error, touchLayout, immersiveChrome, onRetry }: NotesServerErrorProps) {
  const status = `HTTP ${error.statusCode}`;
  const { retrying, retry } = useRetryOnce(onRetry);
  return (
    <section className="kov-server-error flex min-h-0 flex-1 flex-col" aria-labelledby="kov-server-error-title">
      {immersiveChrome ? (
        <div className="flex items-center gap-2 px-4 py-3">
          <BrandMark className="h-7 w-7" />
          <span className="font-display font-semibold text-ink-strong">Kov</span>
          <span className="text-xs text-ink-soft">сервер заметок не отвечает</span>
          <Badge className="ml-auto">{touchLayout ? '5xx' : status}</Badge>
        </div>
      ) : (
        <div className="flex items-center justify-between border-b border-border-dim px-4 py-2 text-xs text-ink-soft">
          <span>сервер временно недоступен</span>
          <span>{status}</span>
        </div>
      )}
      <div className="flex flex-1 items-center justify-center p-4">
        <div className="w-full max-w-md rounded-[24px] border border-border-dim bg-paper p-6 shadow-[var(--app-shadow-soft)]">
          <div className="flex items-center gap-2">
            <span aria-hidden="true" className="text-xl">⚠</span>
            <Badge variant="blue">{status}</Badge>
          </div>
          <p className="mt-4 text-xs font-semibold uppercase tracking-wide text-ink-soft">
            {error.source === 'session' ? 'Сессия заметок' : 'Список заметок'}
          </p>
          <h2 id="kov-server-error-title" className="mt-1 font-display text-xl font-semibold text-ink-strong">
            Заметки не открылись
          </h2>
          <p className="mt-2 text-sm text-ink">
            Kov получил 5xx-ответ от сервера. Облако здесь ни при чём: подключение не просим заново, просто ждём живой ответ и пробуем
            открыть редактор ещё раз.
          </p>
          <div className="mt-4 flex items-center gap-3">
            <button
              type="button"
              disabled={retrying}
              onClick={() => void retry()}
              className="inline-flex h-9 items-center gap-2 rounded-full bg-accent px-4 text-sm font-semibold text-paper disabled:opacity-60"
            >
              {retrying ? <LoadingOrbit size="sm" label="Пробуем" /> : null}
              {retrying ? 'Пробуем' : 'Повторить'}
            </button>
            <code className="text-xs text-ink-soft">{error.code ?? 'server_error'}</code>
          </div>
          <p className="mt-3 text-sm text-ink-soft">{errorText(error, 'Сервер временно не смог отдать заметки.')}</p>
        </div>
      </div>
      {immersiveChrome ? null : (
        <div className="flex justify-between border-t border-border-dim px-4 py-2 text-xs text-ink-soft">
          <span>Сервер заметок вернул {status}</span>
          <span>5xx</span>
        </div>
      )}
    </section>
  );
}
