/**
 * The Russian form of a noun for a count: `one` for 1, 21, 101 (not 11),
 * `few` for 2–4, 22–24 (not 12–14), `many` for the rest (0, 5–20, 25, 111).
 * Negative counts take the form of their absolute value.
 */
export function pluralRu(count: number, one: string, few: string, many: string): string {
  const n = Math.abs(Math.trunc(count));
  const lastTwo = n % 100;
  const last = n % 10;
  if (last === 1 && lastTwo !== 11) return one;
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return few;
  return many;
}
