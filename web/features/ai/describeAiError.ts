/** Shown when a failed AI run carries no message of its own. */
export const AI_FAILURE_FALLBACK = 'Не удалось выполнить AI-операции.';

/** The failure of an AI run as shown: a note on cancelling for an abort, else the error's own message, else a fallback. */
export function describeAiError(error: unknown): string {
  if (error instanceof Error || (typeof error === 'object' && error !== null)) {
    const { name, message } = error as { name?: unknown; message?: unknown };
    if (name === 'AbortError') return 'AI-операция отменена.';
    if (typeof message === 'string' && message.trim() !== '') return message;
  }
  return AI_FAILURE_FALLBACK;
}
