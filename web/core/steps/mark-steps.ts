import { addMarkToRuns, copyMark, removeMarkFromRuns } from '../model/runs';
import type { Mark, NoteDocument, TextRun } from '../model/types';
import { identityMapping, type Step, type StepMapping, type StepResult } from './Step';
import { blockAt, changeBlockAt, requirePath } from './tree';

function mapSpan(mapping: StepMapping, blockId: string, from: number, to: number): [number, number] {
  const start = mapping.map({ blockId, offset: from }, 'right').offset;
  const end = mapping.map({ blockId, offset: to }, 'left').offset;
  return [start, Math.max(start, end)];
}

/** Replaces the text runs of block `blockId` with `change` of them; no position moves. */
function changeRuns(doc: NoteDocument, blockId: string, change: (runs: readonly TextRun[]) => TextRun[]): StepResult {
  const path = requirePath(doc, blockId);
  const content = change(blockAt(doc, path).content);
  return { doc: changeBlockAt(doc, path, (b) => ({ ...b, content })), mapping: identityMapping };
}

/** Adds `mark` to the text between `from` and `to`; runs that already have a mark of its type keep theirs. */
export class AddMarkStep implements Step {
  readonly type = 'addMark';
  readonly params: { blockId: string; from: number; to: number; mark: Mark };

  constructor(
    readonly blockId: string,
    readonly from: number,
    readonly to: number,
    readonly mark: Mark,
  ) {
    this.params = { blockId, from, to, mark };
  }

  apply(doc: NoteDocument): StepResult {
    return changeRuns(doc, this.blockId, (runs) => addMarkToRuns(runs, this.from, this.to, this.mark));
  }

  invert(_doc?: NoteDocument): Step {
    return new RemoveMarkStep(this.blockId, this.from, this.to, this.mark.type);
  }

  map(mapping: StepMapping): Step {
    const [from, to] = mapSpan(mapping, this.blockId, this.from, this.to);
    return new AddMarkStep(this.blockId, from, to, copyMark(this.mark));
  }
}

/** Removes every mark of `markType` from the text between `from` and `to`. */
export class RemoveMarkStep implements Step {
  readonly type = 'removeMark';
  readonly params: { blockId: string; from: number; to: number; markType: string };

  constructor(
    readonly blockId: string,
    readonly from: number,
    readonly to: number,
    readonly markType: string,
  ) {
    this.params = { blockId, from, to, markType };
  }

  apply(doc: NoteDocument): StepResult {
    return changeRuns(doc, this.blockId, (runs) => removeMarkFromRuns(runs, this.from, this.to, this.markType));
  }

  invert(_doc?: NoteDocument): Step {
    return new AddMarkStep(this.blockId, this.from, this.to, { type: this.markType });
  }

  map(mapping: StepMapping): Step {
    const [from, to] = mapSpan(mapping, this.blockId, this.from, this.to);
    return new RemoveMarkStep(this.blockId, from, to, this.markType);
  }
}
