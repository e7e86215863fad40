import type { Block } from '../model/types';

// Value equality of what the page draws from a block, so that a new copy of an
// unchanged block keeps its nodes.

function jsonEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!jsonEqual(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  let count = 0;
  for (const key in x) {
    if (x[key] === undefined) continue;
    count++;
    if (!jsonEqual(x[key], y[key])) return false;
  }
  for (const key in y) if (y[key] !== undefined) count--;
  return count === 0;
}

/** True when the two blocks have the same id, type, attributes, runs and annotations (children are not drawn). */
export function sameDrawnBlock(a: Block, b: Block): boolean {
  if (a === b) return true;
  if (a.id !== b.id || a.type !== b.type || a.content.length !== b.content.length) return false;
  for (let i = 0; i < a.content.length; i++) {
    const x = a.content[i];
    const y = b.content[i];
    if (x.text !== y.text || !jsonEqual(x.marks, y.marks)) return false;
  }
  return jsonEqual(a.attrs, b.attrs) && jsonEqual(a.annotations, b.annotations);
}
