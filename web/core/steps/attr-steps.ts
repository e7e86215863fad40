import { COLLAPSE_ATTR_KEYS } from '../model/document';
import type { Attrs, NoteDocument } from '../model/types';
import { identityMapping, type Step, type StepMapping, type StepResult } from './Step';
import { blockAt, changeBlockAt, requirePath } from './tree';

/** The attributes that survive a change of block type. */
export const PRESERVED_ATTR_KEYS: readonly string[] = COLLAPSE_ATTR_KEYS;

/** Changes a block's type; its attributes become `newAttrs` plus the preserved collapse attributes it had. */
export class SetBlockTypeStep implements Step {
  readonly type = 'setBlockType';
  readonly params: { blockId: string; newType: string; newAttrs: Attrs };
  private old: { type: string; attrs: Attrs } | undefined;

  constructor(
    readonly blockId: string,
    readonly newType: string,
    readonly newAttrs: Attrs = {},
  ) {
    this.params = { blockId, newType, newAttrs };
  }

  apply(doc: NoteDocument): StepResult {
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    this.old = { type: block.type, attrs: { ...block.attrs } };
    const attrs: Attrs = { ...this.newAttrs };
    for (const key of PRESERVED_ATTR_KEYS) {
      if (key in block.attrs) attrs[key] = block.attrs[key];
    }
    return { doc: changeBlockAt(doc, path, (b) => ({ ...b, type: this.newType, attrs })), mapping: identityMapping };
  }

  invert(_doc?: NoteDocument): Step {
    if (!this.old) throw new Error('setBlockType must be applied before it is inverted');
    return new SetBlockTypeStep(this.blockId, this.old.type, this.old.attrs);
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}

/** Overlays `attrs` on a block's attributes; a key given without a value disappears from the JSON text. */
export class SetBlockAttributesStep implements Step {
  readonly type = 'setBlockAttributes';
  readonly params: { blockId: string; attrs: Attrs };
  private old: Attrs | undefined;

  constructor(
    readonly blockId: string,
    readonly attrs: Attrs,
  ) {
    this.params = { blockId, attrs };
  }

  apply(doc: NoteDocument): StepResult {
    const path = requirePath(doc, this.blockId);
    const block = blockAt(doc, path);
    this.old = { ...block.attrs };
    const attrs = { ...block.attrs, ...this.attrs };
    return { doc: changeBlockAt(doc, path, (b) => ({ ...b, attrs })), mapping: identityMapping };
  }

  invert(_doc?: NoteDocument): Step {
    if (!this.old) throw new Error('setBlockAttributes must be applied before it is inverted');
    const restored: Attrs = { ...this.old };
    for (const key of Object.keys(this.attrs)) {
      if (!(key in this.old)) restored[key] = undefined;
    }
    return new SetBlockAttributesStep(this.blockId, restored);
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}
