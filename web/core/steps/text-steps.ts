import { blockLength } from '../model/document';
import { copyMark, deleteFromRuns, insertIntoRuns, sliceRuns } from '../model/runs';
import type { Annotation, Mark, NoteDocument, TextRun } from '../model/types';
import { mapBlockAnnotations, mapCrossAnnotations } from './annotations';
import { TextMapping, type Step, type StepMapping, type StepResult } from './Step';
import { blockAt, changeBlockAt, requirePath } from './tree';

/** What the undo of a deletion puts back: the removed runs with their marks and the annotations as they were. */
export interface RemovedText {
  runs: TextRun[];
  annotations: Annotation[];
  crossBlockAnnotations: Annotation[];
}

/**
 * Inserts `text` with exactly `marks` at `offset` of a block. Built as the undo
 * of a deletion it re-inserts the removed runs with their own marks and gives
 * the annotations back their earlier ranges.
 */
export class InsertTextStep implements Step {
  readonly type = 'insertText';
  readonly params: { blockId: string; offset: number; text: string; marks: Mark[] };
  private insertedAt: number;

  constructor(
    readonly blockId: string,
    readonly offset: number,
    readonly text: string,
    readonly marks: Mark[] = [],
    private readonly restore?: RemovedText,
  ) {
    this.params = { blockId, offset, text, marks };
    this.insertedAt = offset;
  }

  apply(doc: NoteDocument): StepResult {
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    this.insertedAt = Math.min(this.offset, blockLength(block));
    const mapping = new TextMapping(this.blockId, this.insertedAt, this.text.length);
    const restore = this.restore;
    let content = block.content;
    if (restore) {
      let at = this.insertedAt;
      for (const run of restore.runs) {
        content = insertIntoRuns(content, at, run.text, run.marks);
        at += run.text.length;
      }
    } else {
      content = insertIntoRuns(content, this.insertedAt, this.text, this.marks);
    }
    const annotations = restore ? restore.annotations : mapBlockAnnotations(block, mapping);
    const changed = changeBlockAt(doc, path, (b) => ({ ...b, content, annotations }));
    const crossBlockAnnotations = restore ? restore.crossBlockAnnotations : mapCrossAnnotations(doc, mapping);
    return { doc: { ...changed, crossBlockAnnotations }, mapping };
  }

  invert(_doc?: NoteDocument): Step {
    return new DeleteTextStep(this.blockId, this.insertedAt, this.insertedAt + this.text.length);
  }

  map(mapping: StepMapping): Step {
    const mapped = mapping.map({ blockId: this.blockId, offset: this.offset });
    return new InsertTextStep(this.blockId, mapped.offset, this.text, this.marks.map(copyMark), this.restore);
  }
}

/** Removes the text between `from` and `to` of a block, recording the removed runs for undo. */
export class DeleteTextStep implements Step {
  readonly type = 'deleteText';
  readonly params: { blockId: string; from: number; to: number };
  private removed: RemovedText = { runs: [], annotations: [], crossBlockAnnotations: [] };
  private removedFrom: number;

  constructor(
    readonly blockId: string,
    readonly from: number,
    readonly to: number,
  ) {
    this.params = { blockId, from, to };
    this.removedFrom = from;
  }

  /** The text removed by the last apply. */
  get removedText(): string {
    return this.removed.runs.map((run) => run.text).join('');
  }

  apply(doc: NoteDocument): StepResult {
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    const runs = sliceRuns(block.content, this.from, this.to);
    const length = runs.reduce((sum, run) => sum + run.text.length, 0);
    this.removedFrom = Math.min(this.from, blockLength(block));
    this.removed = { runs, annotations: block.annotations, crossBlockAnnotations: doc.crossBlockAnnotations };
    const mapping = new TextMapping(this.blockId, this.removedFrom, -length);
    const content = deleteFromRuns(block.content, this.from, this.to);
    const annotations = mapBlockAnnotations(block, mapping);
    const changed = changeBlockAt(doc, path, (b) => ({ ...b, content, annotations }));
    return { doc: { ...changed, crossBlockAnnotations: mapCrossAnnotations(doc, mapping) }, mapping };
  }

  invert(_doc?: NoteDocument): Step {
    return new InsertTextStep(this.blockId, this.removedFrom, this.removedText, [], this.removed);
  }

  map(mapping: StepMapping): Step {
    const from = mapping.map({ blockId: this.blockId, offset: this.from }, 'right').offset;
    const to = mapping.map({ blockId: this.blockId, offset: this.to }, 'left').offset;
    return new DeleteTextStep(this.blockId, from, Math.max(from, to));
  }
}
