import { addMarkToRuns, copyMark, removeMarkFromRuns } from '../model/runs';
import type { Mark, NoteDocument } from '../model/types';
import { identityMapping, type Step, type StepMapping, type StepResult } from './Step';
import { blockAt, changeBlockAt, requirePath } from './tree';

function mapSpan(mapping: StepMapping, blockId: string, from: number, to: number): [number, number] {
  const start = mapping.map({ blockId, offset: from }, 'right').offset;
  const end = mapping.map({ blockId, offset: to }, 'left').offset;
  return [start, Math.max(start, end)];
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
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    const content = addMarkToRuns(block.content, this.from, this.to, this.mark);
    return { doc: changeBlockAt(doc, path, (b) => ({ ...b, content })), mapping: identityMapping };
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
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    const content = removeMarkFromRuns(block.content, this.from, this.to, this.markType);
    return { doc: changeBlockAt(doc, path, (b) => ({ ...b, content })), mapping: identityMapping };
  }

  invert(_doc?: NoteDocument): Step {
    return new AddMarkStep(this.blockId, this.from, this.to, { type: this.markType });
  }

  map(mapping: StepMapping): Step {
    const [from, to] = mapSpan(mapping, this.blockId, this.from, this.to);
    return new RemoveMarkStep(this.blockId, from, to, this.markType);
  }
}
