import { useEffect, useState } from 'react';

/**
 * Search text settles after this quiet time: longer than the gap between two
 * keys of steady typing, so one pause asks the server once (a search still
 * under way is given up by the next, as its query loses its last observer).
 */
export const SEARCH_SETTLE_MS = 150;

/** The trimmed text once it has stayed unchanged for `SEARCH_SETTLE_MS`. */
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
