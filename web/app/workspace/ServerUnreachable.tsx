import { useRetryOnce } from '../shared';

export interface ServerUnreachableProps {
  readonly onRetry: () => Promise<void>;
}

/** Said while the server gives no answer at all. */
export const UNREACHABLE_TITLE = 'Нет связи с сервером';

/**
 * The main area while the server does not answer: what is wrong, that Kov
 * keeps asking by itself, and a retry that runs once at a time.
 */
export function ServerUnreachable({ onRetry }: ServerUnreachableProps) {
  const { retrying, retry } = useRetryOnce(onRetry);
  return (
    <div className="flex flex-1 items-center justify-center p-4">
      <section
        className="kov-server-unreachable w-full max-w-sm rounded-[24px] border border-border-dim bg-paper p-6 shadow-[var(--app-shadow-soft)]"
        aria-labelledby="kov-server-unreachable-title"
        role="alert"
      >
        <h2 id="kov-server-unreachable-title" className="font-display text-lg font-semibold text-ink-strong">
          {UNREACHABLE_TITLE}
        </h2>
        <p className="mt-2 text-sm text-ink">Kov проверяет связь сам и откроет заметки, как только сервер ответит. Несохранённый текст хранится в этом браузере.</p>
        <button
          type="button"
          onClick={() => void retry()}
          disabled={retrying}
          className="mt-4 inline-flex h-10 w-full items-center justify-center rounded-full bg-accent px-4 text-sm font-semibold text-paper shadow-[var(--app-shadow-submit)] disabled:opacity-60"
        >
          {retrying ? 'Проверяем…' : 'Повторить'}
        </button>
      </section>
    </div>
  );
}
