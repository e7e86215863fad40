import type { NoteDocument } from '../model/types';
import { DeleteBlockStep, InsertBlockStep } from './block-steps';
import type { Step } from './Step';

/** The end of the run of steps of one class that starts at `from`. */
function runEnd(steps: readonly Step[], from: number, kind: typeof DeleteBlockStep | typeof InsertBlockStep): number {
  let end = from;
  while (end < steps.length && steps[end] instanceof kind) end++;
  return end;
}

/**
 * The document after the steps, each applied to the previous one's result.
 * Consecutive block removals, and consecutive block insertions, go in one pass
 * over the document, so removing or restoring thousands of blocks costs about
 * as much as one; the result and the steps' records are those of one at a time.
 */
export function applySteps(doc: NoteDocument, steps: readonly Step[]): NoteDocument {
  let current = doc;
  let i = 0;
  while (i < steps.length) {
    const step = steps[i];
    const kind = step instanceof DeleteBlockStep ? DeleteBlockStep : step instanceof InsertBlockStep ? InsertBlockStep : null;
    const end = kind ? runEnd(steps, i, kind) : i + 1;
    if (end - i === 1) current = step.apply(current).doc;
    else if (kind === DeleteBlockStep) current = DeleteBlockStep.applyRun(current, steps.slice(i, end) as DeleteBlockStep[]);
    else current = InsertBlockStep.applyRun(current, steps.slice(i, end) as InsertBlockStep[]);
    i = end;
  }
  return current;
}
