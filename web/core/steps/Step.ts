import type { DocPosition, NoteDocument } from '../model/types';

/** Which side a position at the edit point sticks to. */
export type Assoc = 'left' | 'right';

/** Moves positions of the document before a step to the document after it. */
export interface StepMapping {
  map(position: DocPosition, assoc?: Assoc): DocPosition;
}

/** What applying a step gives: the new document and the mapping of positions. */
export interface StepResult {
  doc: NoteDocument;
  mapping: StepMapping;
}

/**
 * One small invertible change. `apply` never changes its input; a step records
 * what its inverse needs during `apply`, so it is applied before it is inverted.
 */
export interface Step {
  readonly type: string;
  readonly params: Readonly<Record<string, unknown>>;
  apply(doc: NoteDocument): StepResult;
  invert(doc: NoteDocument): Step;
  map(mapping: StepMapping): Step;
}

/** The mapping of every step that moves no text. */
export const identityMapping: StepMapping = {
  map: (position) => position,
};

/**
 * The mapping of a text insertion (delta > 0) or deletion (delta < 0) at
 * `offset` in one block. A position inside a removed range goes to its start.
 */
export class TextMapping implements StepMapping {
  constructor(
    readonly blockId: string,
    readonly offset: number,
    readonly delta: number,
  ) {}

  map(position: DocPosition, assoc: Assoc = 'right'): DocPosition {
    if (position.blockId !== this.blockId || position.offset < this.offset) return position;
    if (position.offset === this.offset && assoc === 'left') return position;
    const moved = position.offset + this.delta;
    const offset = this.delta < 0 ? Math.max(this.offset, moved) : Math.max(0, moved);
    return offset === position.offset ? position : { blockId: position.blockId, offset };
  }
}
