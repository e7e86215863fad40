import { useEffect, useState } from 'react';

/** `value` once it has stayed the same (by identity) for `delayMs`; `initial` until then. */
export function useDebouncedValue<T>(value: T, delayMs: number, initial: T): T {
  const [settled, setSettled] = useState(initial);
  useEffect(() => {
    const timer = window.setTimeout(() => setSettled(value), delayMs);
    return () => window.clearTimeout(timer);
  }, [value, delayMs]);
  return settled;
}
