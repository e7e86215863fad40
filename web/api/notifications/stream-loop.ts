/** Longest wait between reconnects. */
export const MAX_RECONNECT_DELAY_MS = 20_000;

/**
 * A stream that ends sooner than this after it opened counts as a failure, so
 * a server that closes at once cannot make the loop spin.
 */
export const MIN_HEALTHY_STREAM_MS = 5_000;

/** The wait after the n-th consecutive failure: min(20000, 1000 × 2ⁿ) ms. */
export function reconnectDelay(failures: number): number {
  return Math.min(MAX_RECONNECT_DELAY_MS, 1000 * 2 ** failures);
}

function abortableSleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const timer = setTimeout(done, ms);
    signal.addEventListener('abort', done, { once: true });
    function done() {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      resolve();
    }
  });
}

/**
 * Keeps a live stream open until the signal aborts: a stream that ran long
 * enough and ended cleanly is reopened at once and resets the back-off; a
 * failed or too-short one waits `reconnectDelay` of the consecutive failures.
 */
export async function runStreamLoop(openStream: (signal: AbortSignal) => Promise<void>, signal: AbortSignal): Promise<void> {
  let failures = 0;
  while (!signal.aborted) {
    const openedAt = Date.now();
    try {
      await openStream(signal);
      if (signal.aborted) return;
      if (Date.now() - openedAt >= MIN_HEALTHY_STREAM_MS) {
        failures = 0;
        continue;
      }
    } catch {
      if (signal.aborted) return;
    }
    failures += 1;
    await abortableSleep(reconnectDelay(failures), signal);
  }
}
