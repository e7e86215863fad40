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

/** The three Russian forms of a counted noun: for 1, for 2–4, for 5 and more. */
export type RussianForms = readonly [one: string, few: string, many: string];

export const WORD_FORMS: RussianForms = ['слово', 'слова', 'слов'];
export const NOTE_FORMS: RussianForms = ['заметка', 'заметки', 'заметок'];
export const MARK_FORMS: RussianForms = ['отметка', 'отметки', 'отметок'];
export const THOUGHT_FORMS: RussianForms = ['мысль', 'мысли', 'мыслей'];
export const DAY_FORMS: RussianForms = ['день', 'дня', 'дней'];

/**
 * A count with its noun in the right form: "1 заметка", "3 заметки",
 * "11 заметок"; a fraction takes the form for 2–4 ("1,5 заметки"). `shown` is
 * the count as written (a formatted number), `String(count)` by default.
 */
export function countRu(count: number, forms: RussianForms, shown: string = String(count)): string {
  const form = Number.isInteger(count) ? pluralRu(count, ...forms) : forms[1];
  return `${shown} ${form}`;
}
