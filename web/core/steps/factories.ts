import type { Annotation, Attrs, Block, Mark } from '../model/types';
import { AddAnnotationStep, RemoveAnnotationStep } from './annotation-steps';
import { SetBlockAttributesStep, SetBlockTypeStep } from './attr-steps';
import { DeleteBlockStep, InsertBlockStep, MergeBlocksStep, SplitBlockStep } from './block-steps';
import { AddMarkStep, RemoveMarkStep } from './mark-steps';
import type { Step } from './Step';
import { DeleteTextStep, InsertTextStep } from './text-steps';

// One constructor function per step kind, named by the step's `type`.

export function insertText(blockId: string, offset: number, text: string, marks: Mark[] = []): Step {
  return new InsertTextStep(blockId, offset, text, marks);
}

export function deleteText(blockId: string, from: number, to: number): Step {
  return new DeleteTextStep(blockId, from, to);
}

export function mergeBlocks(firstBlockId: string, secondBlockId: string): Step {
  return new MergeBlocksStep(firstBlockId, secondBlockId);
}

/** The new block's id is fixed now (generated unless given), so a redo recreates it under the same id. */
export function splitBlock(blockId: string, offset: number, newBlockId?: string): Step {
  return new SplitBlockStep(blockId, offset, newBlockId);
}

export function removeMark(blockId: string, from: number, to: number, markType: string): Step {
  return new RemoveMarkStep(blockId, from, to, markType);
}

export function addMark(blockId: string, from: number, to: number, mark: Mark): Step {
  return new AddMarkStep(blockId, from, to, mark);
}

export function deleteBlock(blockId: string): Step {
  return new DeleteBlockStep(blockId);
}

export function insertBlock(index: number, block: Block, parentBlockId?: string): Step {
  return new InsertBlockStep(index, block, parentBlockId);
}

export function setBlockType(blockId: string, newType: string, newAttrs: Attrs = {}): Step {
  return new SetBlockTypeStep(blockId, newType, newAttrs);
}

export function setBlockAttributes(blockId: string, attrs: Attrs): Step {
  return new SetBlockAttributesStep(blockId, attrs);
}

export function removeAnnotation(annotationId: string): Step {
  return new RemoveAnnotationStep(annotationId);
}

export function addAnnotation(annotation: Annotation): Step {
  return new AddAnnotationStep(annotation);
}
