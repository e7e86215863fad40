import { StatsClientError } from '../../../api';
import { errorText } from '../../../lib/errors';

/** What the page says about a failed report: the sign-in text for a 401, else the error's own message, else a fallback. */
export function statsErrorMessage(error: unknown): string {
  if (error instanceof StatsClientError && error.statusCode === 401) return 'Нужно войти заново.';
  return errorText(error, 'Не удалось загрузить статистику.');
}

/** The failed report: its message centred in a tall card, and "Повторить". */
export function StatsErrorCard({ error, onRetry, retrying }: { readonly error: unknown; readonly onRetry: () => void; readonly retrying: boolean }) {
  return (
    <div role="alert" className="kov-stats-card flex min-h-[420px] flex-col items-center justify-center gap-4 p-6 text-center">
      <p className="max-w-md text-base font-semibold text-ink-strong">{statsErrorMessage(error)}</p>
      <button
        type="button"
        onClick={onRetry}
        disabled={retrying}
        className="rounded-full bg-[var(--stats-blue)] px-4 py-2 text-sm font-semibold text-paper shadow-[var(--app-shadow-chip)] transition-opacity hover:opacity-90 disabled:opacity-50"
      >
        Повторить
      </button>
    </div>
  );
}
