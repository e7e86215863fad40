import type { Annotation, NoteDocument } from '../model/types';
import { identityMapping, type Step, type StepMapping, type StepResult } from './Step';
import { findBlockPath } from '../model/document';
import { changeBlockAt } from './tree';

function copyAnnotation(a: Annotation): Annotation {
  return {
    id: a.id,
    type: a.type,
    attrs: { ...a.attrs },
    range: { anchor: { ...a.range.anchor }, head: { ...a.range.head } },
  };
}

/**
 * Files a copy of the annotation: among the cross-block annotations when its
 * ends lie in different blocks, else in its block; a missing block changes
 * nothing. It is appended, or put back at `index` when it undoes a removal.
 */
export class AddAnnotationStep implements Step {
  readonly type = 'addAnnotation';
  readonly params: { annotation: Annotation };

  constructor(
    readonly annotation: Annotation,
    private readonly index?: number,
  ) {
    this.params = { annotation };
  }

  apply(doc: NoteDocument): StepResult {
    const copy = copyAnnotation(this.annotation);
    const { anchor, head } = copy.range;
    const place = (list: Annotation[]) => {
      const result = list.slice();
      result.splice(this.index ?? result.length, 0, copy);
      return result;
    };
    if (anchor.blockId !== head.blockId) {
      return { doc: { ...doc, crossBlockAnnotations: place(doc.crossBlockAnnotations) }, mapping: identityMapping };
    }
    const path = findBlockPath(doc, anchor.blockId);
    if (!path) return { doc, mapping: identityMapping };
    return {
      doc: changeBlockAt(doc, path, (b) => ({ ...b, annotations: place(b.annotations) })),
      mapping: identityMapping,
    };
  }

  invert(_doc?: NoteDocument): Step {
    return new RemoveAnnotationStep(this.annotation.id);
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}

/** Removes the first annotation with the id (blocks in document order, then cross-block); a missing one changes nothing. */
export class RemoveAnnotationStep implements Step {
  readonly type = 'removeAnnotation';
  readonly params: { annotationId: string };
  private removed: { annotation: Annotation; index: number } | undefined;

  constructor(readonly annotationId: string) {
    this.params = { annotationId };
  }

  apply(doc: NoteDocument): StepResult {
    this.removed = undefined;
    const holder = findHolder(doc.blocks, this.annotationId);
    if (holder) {
      const path = findBlockPath(doc, holder.id);
      if (path) {
        const index = holder.annotations.findIndex((a) => a.id === this.annotationId);
        this.removed = { annotation: holder.annotations[index], index };
        return {
          doc: changeBlockAt(doc, path, (b) => ({ ...b, annotations: withoutFirst(b.annotations, this.annotationId) })),
          mapping: identityMapping,
        };
      }
    }
    const index = doc.crossBlockAnnotations.findIndex((a) => a.id === this.annotationId);
    if (index < 0) return { doc, mapping: identityMapping };
    this.removed = { annotation: doc.crossBlockAnnotations[index], index };
    return {
      doc: { ...doc, crossBlockAnnotations: withoutFirst(doc.crossBlockAnnotations, this.annotationId) },
      mapping: identityMapping,
    };
  }

  invert(_doc?: NoteDocument): Step {
    return this.removed ? new AddAnnotationStep(this.removed.annotation, this.removed.index) : this;
  }

  map(_mapping?: StepMapping): Step {
    return this;
  }
}

function withoutFirst(list: Annotation[], id: string): Annotation[] {
  const index = list.findIndex((a) => a.id === id);
  return [...list.slice(0, index), ...list.slice(index + 1)];
}

function findHolder(blocks: NoteDocument['blocks'], id: string): NoteDocument['blocks'][number] | undefined {
  for (const block of blocks) {
    if (block.annotations.some((a) => a.id === id)) return block;
    const inChildren = findHolder(block.children, id);
    if (inChildren) return inChildren;
  }
  return undefined;
}
