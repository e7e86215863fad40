/** Options of `extractPlainText`. */
export interface PlainTextOptions {
  /** At most this many characters; no limit by default. */
  limit?: number;
  /** Turns every run of whitespace, line feeds included, into one space. */
  normalizeWhitespace?: boolean;
}

type Loose = Record<string, unknown>;

function isObject(value: unknown): value is Loose {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Most lines hold single spaces only; those skip the rewrite.
const NEEDS_FOLDING = /\s\s|[^\S ]/;

function foldWhitespace(text: string): string {
  return (NEEDS_FOLDING.test(text) ? text.replace(/\s+/g, ' ') : text).trim();
}

function joinTexts(list: unknown[]): string {
  if (list.length === 1) {
    const only = list[0];
    return isObject(only) && typeof only.text === 'string' ? only.text : '';
  }
  let text = '';
  for (const entry of list) {
    if (isObject(entry) && typeof entry.text === 'string') text += entry.text;
  }
  return text;
}

function collectLines(blocks: unknown[], lines: string[]): void {
  for (const block of blocks) {
    if (!isObject(block)) continue;
    const inline = Array.isArray(block.content)
      ? joinTexts(block.content)
      : Array.isArray(block.inlines)
        ? joinTexts(block.inlines)
        : '';
    const line = foldWhitespace(inline);
    if (line !== '') lines.push(line);
    if (Array.isArray(block.children)) collectLines(block.children, lines);
  }
}

function linesOf(blocks: unknown[]): string {
  const lines: string[] = [];
  collectLines(blocks, lines);
  return lines.join('\n');
}

function reduceToText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (!isObject(value)) return '';
  if (value.__kov_raw__ === true && typeof value.text === 'string') return value.text;
  if (isObject(value.document) && Array.isArray(value.document.blocks)) return linesOf(value.document.blocks);
  if (Array.isArray(value.blocks)) return linesOf(value.blocks);
  return JSON.stringify(value);
}

/**
 * The plain text of a stored note in any of its shapes (the note envelope, a
 * document, their JSON text, a raw-text marker or plain text): one line per
 * non-empty block, nested blocks included. Never fails.
 */
export function extractPlainText(value: unknown, options: PlainTextOptions = {}): string {
  let input = value;
  if (typeof input === 'string') {
    try {
      input = JSON.parse(input);
    } catch {
      input = value;
    }
  }
  let text = reduceToText(input).trim();
  if (options.normalizeWhitespace) text = foldWhitespace(text);
  if (options.limit !== undefined) text = text.slice(0, Math.max(0, options.limit));
  return text;
}
