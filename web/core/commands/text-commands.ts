import { blockLength, blockText, collapsedSelection, findBlock, flattenBlocks } from '../model/document';
import type { Mark } from '../model/types';
import { DeleteTextStep, InsertTextStep, MergeBlocksStep, SplitBlockStep } from '../steps';
import type { CommandHandler } from '../editor/types';
import { deleteSelection, marksAtSelection } from './selection';

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/** The number of code units of the character ending at `offset` (2 for a surrogate pair). */
function unitsBefore(text: string, offset: number): number {
  return offset >= 2 && isLowSurrogate(text.charCodeAt(offset - 1)) && isHighSurrogate(text.charCodeAt(offset - 2)) ? 2 : 1;
}

/** The number of code units of the character starting at `offset`. */
function unitsAfter(text: string, offset: number): number {
  return offset + 1 < text.length && isHighSurrogate(text.charCodeAt(offset)) && isLowSurrogate(text.charCodeAt(offset + 1))
    ? 2
    : 1;
}

/** The metadata member that marks a transaction as text typed at a caret, which the history joins into words. */
export const typingMeta = 'typing';

/**
 * Inserts `text` at the caret (replacing a selected range) with `_marks` or the
 * marks at the selection; with `typed` true, text typed at a caret is marked
 * for the history to join into words.
 */
export const insertText: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const text = command.params.text;
  if (typeof text !== 'string' || text === '') return null;
  const given = command.params._marks;
  const marks: Mark[] = Array.isArray(given) ? (given as Mark[]) : marksAtSelection(selection, doc);
  if (!findBlock(doc, selection.anchor.blockId)) return null;
  const builder = createTransaction();
  const at = selection.isCollapsed ? selection.anchor : deleteSelection(builder, doc, selection);
  builder.addStep(new InsertTextStep(at.blockId, at.offset, text, marks));
  if (command.params.typed === true && selection.isCollapsed) builder.setMeta('custom', { [typingMeta]: true });
  return builder.setSelection(collapsedSelection(at.blockId, at.offset + text.length)).build();
};

/** Backspace: removes the selection, the character before the caret, or joins the block onto the one before. */
export const deleteBackward: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  const builder = createTransaction();
  if (!selection.isCollapsed) {
    const at = deleteSelection(builder, doc, selection);
    return builder.setSelection(collapsedSelection(at.blockId, at.offset)).build();
  }
  const { blockId, offset } = selection.anchor;
  if (offset > 0) {
    const block = findBlock(doc, blockId);
    const units = block ? unitsBefore(blockText(block), offset) : 1;
    builder.addStep(new DeleteTextStep(blockId, offset - units, offset));
    return builder.setSelection(collapsedSelection(blockId, offset - units)).build();
  }
  const blocks = flattenBlocks(doc);
  const index = blocks.findIndex((b) => b.id === blockId);
  if (index <= 0) return null;
  const previous = blocks[index - 1];
  builder.addStep(new MergeBlocksStep(previous.id, blockId));
  return builder.setSelection(collapsedSelection(previous.id, blockLength(previous))).build();
};

/** Delete: removes the selection, the character after the caret, or joins the next block onto this one. */
export const deleteForward: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  const builder = createTransaction();
  if (!selection.isCollapsed) {
    const at = deleteSelection(builder, doc, selection);
    return builder.setSelection(collapsedSelection(at.blockId, at.offset)).build();
  }
  const { blockId, offset } = selection.anchor;
  const block = findBlock(doc, blockId);
  if (!block) return null;
  const text = blockText(block);
  if (offset < text.length) {
    builder.addStep(new DeleteTextStep(blockId, offset, offset + unitsAfter(text, offset)));
    return builder.setSelection(collapsedSelection(blockId, offset)).build();
  }
  const blocks = flattenBlocks(doc);
  const index = blocks.findIndex((b) => b.id === blockId);
  if (index < 0 || index + 1 >= blocks.length) return null;
  builder.addStep(new MergeBlocksStep(blockId, blocks[index + 1].id));
  return builder.setSelection(collapsedSelection(blockId, offset)).build();
};

/** Enter: splits the anchor's block at the anchor; the caret goes to the start of the new block. */
export const splitBlock: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  if (!findBlock(doc, selection.anchor.blockId)) return null;
  const step = new SplitBlockStep(selection.anchor.blockId, selection.anchor.offset);
  return createTransaction()
    .addStep(step)
    .setSelection(collapsedSelection(step.newBlockId, 0))
    .build();
};
