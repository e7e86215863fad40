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
 * ends lie in different blocks, else in its block; a missing block changes nothing.
 */
export class AddAnnotationStep implements Step {
  readonly type = 'addAnnotation';
  readonly params: { annotation: Annotation };

  constructor(readonly annotation: Annotation) {
    this.params = { annotation };
  }

  apply(doc: NoteDocument): StepResult {
    const copy = copyAnnotation(this.annotation);
    const { anchor, head } = copy.range;
    if (anchor.blockId !== head.blockId) {
      return { doc: { ...doc, crossBlockAnnotations: [...doc.crossBlockAnnotations, copy] }, mapping: identityMapping };
    }
    const path = findBlockPath(doc, anchor.blockId);
    if (!path) return { doc, mapping: identityMapping };
    return {
      doc: changeBlockAt(doc, path, (b) => ({ ...b, annotations: [...b.annotations, copy] })),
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
  private removed: Annotation | undefined;

  constructor(readonly annotationId: string) {
    this.params = { annotationId };
  }

  apply(doc: NoteDocument): StepResult {
    this.removed = undefined;
    const holder = findHolder(doc.blocks, this.annotationId);
    if (holder) {
      const path = findBlockPath(doc, holder.id);
      if (path) {
        this.removed = holder.annotations.find((a) => a.id === this.annotationId);
        return {
          doc: changeBlockAt(doc, path, (b) => ({ ...b, annotations: withoutFirst(b.annotations, this.annotationId) })),
          mapping: identityMapping,
        };
      }
    }
    const cross = doc.crossBlockAnnotations.find((a) => a.id === this.annotationId);
    if (!cross) return { doc, mapping: identityMapping };
    this.removed = cross;
    return {
      doc: { ...doc, crossBlockAnnotations: withoutFirst(doc.crossBlockAnnotations, this.annotationId) },
      mapping: identityMapping,
    };
  }

  invert(_doc?: NoteDocument): Step {
    return this.removed ? new AddAnnotationStep(this.removed) : this;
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
