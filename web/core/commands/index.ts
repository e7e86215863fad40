import type { CommandHandler } from '../editor/types';
import { addAnnotation, removeAnnotation } from './annotation-commands';
import { insertNoteLink, setBlockType, toggleMark } from './format-commands';
import { deleteBackward, deleteForward, insertText, splitBlock } from './text-commands';

export { blocksInSelection, deleteSelection, edgeExclusiveMarks, marksAtSelection, orderedEnds, typingMarks } from './selection';

/**
 * The text-editing and formatting commands, by command name. (The handlers are
 * reached by name only: the plain names belong to the step constructors.)
 */
export const editingCommands: Readonly<Record<string, CommandHandler>> = {
  insertText,
  deleteBackward,
  deleteForward,
  splitBlock,
  toggleMark,
  setBlockType,
  insertNoteLink,
  addAnnotation,
  removeAnnotation,
};
