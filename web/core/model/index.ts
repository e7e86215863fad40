export type { Annotation, Attrs, Block, DocPosition, DocRange, EditorSelection, Mark, NoteDocument, TextRun } from './types';
export { generateId } from './id';
export {
  COLLAPSE_ATTR_KEYS,
  blockLength,
  blockText,
  cloneBlock,
  cloneDocument,
  collapsedSelection,
  containerBlockTypes,
  createBlock,
  createDocument,
  findBlock,
  flattenBlocks,
  locateBlock,
  parseDocument,
  serializeDocument,
} from './document';
export type { BlockLocation } from './document';
export {
  addMarkToRuns,
  deleteFromRuns,
  insertIntoRuns,
  marksEqual,
  normalizeRuns,
  removeMarkFromRuns,
  sliceRuns,
  splitRuns,
} from './runs';
export { DocumentValidationError, validateDocumentShape } from './validation';
export { Schema, calloutVariants, highlightColors } from './schema';
export type { AnnotationSpec, AttrSpec, BlockSpec, MarkSpec } from './schema';
