export { identityMapping, TextMapping } from './Step';
export type { Assoc, Step, StepMapping, StepResult } from './Step';
export { InsertTextStep, DeleteTextStep } from './text-steps';
export { SplitBlockStep, MergeBlocksStep, DeleteBlockStep, InsertBlockStep } from './block-steps';
export { AddMarkStep, RemoveMarkStep } from './mark-steps';
export { SetBlockTypeStep, SetBlockAttributesStep, PRESERVED_ATTR_KEYS } from './attr-steps';
export { AddAnnotationStep, RemoveAnnotationStep } from './annotation-steps';
export { applySteps } from './applySteps';
export { TransactionBuilder, invertTransaction } from './transaction';
export type { Transaction, TransactionMetadata } from './transaction';
export {
  addAnnotation,
  addMark,
  deleteBlock,
  deleteText,
  insertBlock,
  insertText,
  mergeBlocks,
  removeAnnotation,
  removeMark,
  setBlockAttributes,
  setBlockType,
  splitBlock,
} from './factories';
