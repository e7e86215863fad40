/** Joins the truthy class names with single spaces (falsy parts are skipped). */
export function cx(...parts: ReadonlyArray<string | false | null | undefined>): string {
  return parts.filter(Boolean).join(' ');
}
