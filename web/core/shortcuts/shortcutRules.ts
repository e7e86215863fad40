import type { Attrs } from '../model/types';

// Which marker typed at the start of a paragraph turns it into which block,
// and which closing marker typed after text marks that text.

/** A block type and attributes that a shortcut turns its paragraph into. */
export interface BlockShape {
  type: string;
  attrs: Attrs;
}

const checklistMarker = /^(?:[-*]\s+)?\[([ xX]?)\]$/;

/**
 * The shape a paragraph takes when a space is typed after `marker`, its whole
 * text before the caret: "#", "##", "###" headings, "-" or "*" a bullet, a
 * number and "." a numbered item, ">" a quote, a checklist marker ("[]",
 * "[ ]", "[x]", "- [ ]") a checklist item, "```" code. Nothing for any other text.
 */
export function shortcutOnSpace(marker: string): BlockShape | undefined {
  if (/^#{1,3}$/.test(marker)) return { type: 'heading', attrs: { level: marker.length } };
  if (marker === '-' || marker === '*') return { type: 'list-item', attrs: { listType: 'bullet', indent: 0 } };
  if (/^\d{1,9}\.$/.test(marker)) return { type: 'list-item', attrs: { listType: 'ordered', indent: 0 } };
  if (marker === '>') return { type: 'blockquote', attrs: {} };
  if (marker === '```') return { type: 'code', attrs: { language: 'plain' } };
  const checklist = checklistMarker.exec(marker);
  if (checklist) return { type: 'todo-item', attrs: { checked: checklist[1] === 'x' || checklist[1] === 'X', indent: 0 } };
  return undefined;
}

/** The shape a paragraph whose whole text is `text` takes on Enter: "```" code, "---" a divider. */
export function shortcutOnEnter(text: string): BlockShape | undefined {
  if (text === '```') return { type: 'code', attrs: { language: 'plain' } };
  if (text === '---') return { type: 'horizontal-rule', attrs: {} };
  return undefined;
}

/** A mark that typing a closing marker applies: the marker texts around the marked text. */
export interface InlineShortcut {
  markType: string;
  /** Where the opening marker starts, in the text before the typed character. */
  openAt: number;
  openLength: number;
  closeLength: number;
}

const inlineRules: ReadonlyArray<{ typed: string; pattern: RegExp; markType: string; open: number; close: number }> = [
  { typed: '*', pattern: /\*\*([^*\s](?:[^*]*[^*\s])?)\*$/, markType: 'bold', open: 2, close: 2 },
  { typed: '~', pattern: /~~([^~\s](?:[^~]*[^~\s])?)~$/, markType: 'strikethrough', open: 2, close: 2 },
  { typed: '*', pattern: /(?:^|[^*])(\*)([^*\s](?:[^*]*[^*\s])?)$/, markType: 'italic', open: 1, close: 1 },
  { typed: '`', pattern: /`([^`]+)$/, markType: 'code', open: 1, close: 1 },
];

/**
 * The mark that typing `typed` after `before` (the block's text up to the
 * caret) closes: "**text**" bold, "*text*" italic, "`text`" code,
 * "~~text~~" strikethrough. The marked text is not empty and, except for
 * code, neither starts nor ends with white space.
 */
export function inlineShortcut(before: string, typed: string): InlineShortcut | undefined {
  for (const rule of inlineRules) {
    if (rule.typed !== typed) continue;
    const match = rule.pattern.exec(before);
    if (!match) continue;
    const closeInBefore = rule.close - 1;
    const openAt = before.length - closeInBefore - (match[match.length - 1].length + rule.open);
    return { markType: rule.markType, openAt, openLength: rule.open, closeLength: rule.close };
  }
  return undefined;
}
