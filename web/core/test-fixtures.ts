// Small document fixtures shared by the engine's tests.
import type { Block } from './model';

/** A plain paragraph holding one unmarked run of `text`; `extra` overrides any field. */
export function paragraph(id: string, text: string, extra: Partial<Block> = {}): Block {
  return { id, type: 'paragraph', attrs: {}, content: [{ text, marks: [] }], children: [], annotations: [], ...extra };
}
