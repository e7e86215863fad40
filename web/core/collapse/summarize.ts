/** Cuts a text longer than `limit` to its first `limit` characters, trims the end and appends "…". */
export function summarizeText(text: string, limit = 80): string {
  if (text.length <= limit) return text;
  return `${text.slice(0, limit).trimEnd()}…`;
}
