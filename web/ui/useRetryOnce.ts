import { useCallback, useRef, useState } from 'react';

/**
 * A retry that runs once at a time: `retry` does nothing while an earlier call
 * is still running, and `retrying` is true for as long as one runs.
 */
export function useRetryOnce(onRetry: () => Promise<void>): { readonly retrying: boolean; readonly retry: () => Promise<void> } {
  const [retrying, setRetrying] = useState(false);
  const running = useRef(false);
  const retry = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setRetrying(true);
    try {
      await onRetry();
    } finally {
      running.current = false;
      setRetrying(false);
    }
  }, [onRetry]);
  return { retrying, retry };
}
