import { useEffect, useState } from 'react';

/** Search text settles after this quiet time. */
export const SEARCH_SETTLE_MS = 250;

/** The trimmed text once it has stayed unchanged for 250 ms. */
export function useSettledText(text: string): string {
  const trimmed = text.trim();
  const [settled, setSettled] = useState(trimmed);
  useEffect(() => {
    if (trimmed === settled) return;
    const timer = setTimeout(() => setSettled(trimmed), SEARCH_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [trimmed, settled]);
  return settled;
}
