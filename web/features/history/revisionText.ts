import type { Block, NoteDocument } from '../../core';

function collect(blocks: readonly Block[], lines: string[]): void {
  for (const block of blocks) {
    const text = block.content
      .map((run) => run.text)
      .join('')
      .replace(/\s+/g, ' ')
      .trim();
    if (text !== '') lines.push(text);
    collect(block.children, lines);
  }
}

/** The document's text as the history compares it: one line per block with text, nested blocks included. */
export function documentText(document: NoteDocument): string {
  const lines: string[] = [];
  collect(document.blocks, lines);
  return lines.join('\n');
}
