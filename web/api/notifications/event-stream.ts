import type { StreamEvent } from './types';

/** One event block parsed: `event:` sets the type, `data:` lines join with line feeds, comments are skipped. */
export function parseEventBlock(block: string): StreamEvent {
  let type = 'message';
  const data: string[] = [];
  for (const line of block.split(/\r?\n/)) {
    if (line === '' || line.startsWith(':')) continue;
    if (line.startsWith('event:')) type = line.slice('event:'.length).trim();
    else if (line.startsWith('data:')) data.push(line.slice('data:'.length).replace(/^\s+/, ''));
  }
  return { type, data: data.join('\n') };
}

/**
 * Cuts a live event stream into events. Text is appended as it arrives; every
 * piece ended by two consecutive line feeds is one event, and an incomplete
 * tail waits in the buffer for the next chunk.
 */
export class EventStreamParser {
  private buffer = '';

  /** Appends decoded text and returns the events it completed. */
  push(text: string): StreamEvent[] {
    this.buffer += text;
    const pieces = this.buffer.split('\n\n');
    this.buffer = pieces.pop() ?? '';
    return pieces.map(parseEventBlock);
  }
}
