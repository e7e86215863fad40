import { createBlock } from '../model';
import type { Block } from '../model/types';
import { maxIndent } from '../lists/listRules';
import { shortcutOnSpace } from '../shortcuts/shortcutRules';

const checklistLine = /^((?:[-*]\s+)?\[[ xX]?\])\s(.*)$/;
const markerLine = /^(#{1,3}|[-*]|\d{1,9}\.|>)\s(.*)$/;
const fence = /^```[\w+-]*$/;

/** The block of one line: a Markdown marker at its start (after its indent) makes the block it names. */
function blockOfLine(line: string): Block {
  if (line.trim() === '---') return createBlock('horizontal-rule');
  const indentText = /^[ \t]*/.exec(line)![0];
  const rest = line.slice(indentText.length);
  const match = checklistLine.exec(rest) ?? markerLine.exec(rest);
  const shape = match ? shortcutOnSpace(match[1]) : undefined;
  if (!match || !shape || shape.type === 'code') return createBlock('paragraph', line ? [{ text: line, marks: [] }] : []);
  const attrs = { ...shape.attrs };
  if (shape.type === 'list-item' || shape.type === 'todo-item') {
    const width = indentText.replace(/\t/g, '  ').length;
    attrs.indent = Math.min(maxIndent, Math.floor(width / 2));
  }
  return createBlock(shape.type, match[2] ? [{ text: match[2], marks: [] }] : [], attrs);
}

/**
 * The blocks of a plain text: one per line, a line's Markdown marker ("# ",
 * "- ", "1. ", "> ", "[ ] " …, two spaces of indent per list level) making the
 * block it names, "---" a divider, and the lines between two "```" fences one
 * code block. A final line feed adds no empty line.
 */
export function blocksFromPlainText(text: string): Block[] {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  const blocks: Block[] = [];
  let code: string[] | null = null;
  for (const line of lines) {
    if (code !== null) {
      if (line.trim() === '```') {
        blocks.push(createBlock('code', code.length > 0 ? [{ text: code.join('\n'), marks: [] }] : [], { language: 'plain' }));
        code = null;
      } else {
        code.push(line);
      }
      continue;
    }
    if (fence.test(line.trim())) {
      code = [];
      continue;
    }
    blocks.push(blockOfLine(line));
  }
  if (code !== null) blocks.push(createBlock('code', code.length > 0 ? [{ text: code.join('\n'), marks: [] }] : [], { language: 'plain' }));
  return blocks;
}
