import { blockLength, blockText, collapsedSelection, createBlock, findBlock, flattenBlocks, locateBlock } from '../model/document';
import type { NoteDocument } from '../model/types';
import { DeleteBlockStep, InsertBlockStep, SetBlockAttributesStep, SetBlockTypeStep } from '../steps';
import type { CommandHandler } from '../editor/types';
import { blocksInSelection } from '../commands/selection';
import { blockIndent, isListRow, maxIndent } from './listRules';

/** Nests (`delta` 1) or lifts (`delta` −1) every list and checklist item of the selection, within 0…6. */
export const indentListItems: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const delta = command.params.delta === -1 ? -1 : 1;
  const builder = createTransaction();
  for (const id of blocksInSelection(selection, doc)) {
    const block = findBlock(doc, id);
    if (!block || !isListRow(block)) continue;
    const indent = Math.min(maxIndent, Math.max(0, blockIndent(block) + delta));
    if (indent !== block.attrs.indent) builder.addStep(new SetBlockAttributesStep(id, { indent }));
  }
  return builder.steps.length > 0 ? builder.build() : null;
};

/** Enter in an empty list item: lifts it one level, or at the top level turns it into a paragraph, ending the list. */
export const exitListItem: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  const block = findBlock(doc, selection.anchor.blockId);
  if (!block || block.type !== 'list-item' || blockText(block) !== '') return null;
  const indent = blockIndent(block);
  const step =
    indent > 0 ? new SetBlockAttributesStep(block.id, { indent: indent - 1 }) : new SetBlockTypeStep(block.id, 'paragraph', {});
  return createTransaction().addStep(step).setSelection(collapsedSelection(block.id, 0)).build();
};

/** Backspace at the start of a list item: it becomes a paragraph holding the same text. */
export const liftListItem: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  if (!selection.isCollapsed || selection.anchor.offset !== 0) return null;
  const block = findBlock(doc, selection.anchor.blockId);
  if (!block || block.type !== 'list-item') return null;
  return createTransaction()
    .addStep(new SetBlockTypeStep(block.id, 'paragraph', {}))
    .setSelection(collapsedSelection(block.id, 0))
    .build();
};

/**
 * Puts a divider at the caret's block: an empty paragraph becomes one, any
 * other block gets one after it; an empty paragraph follows the divider and
 * takes the caret.
 */
export const insertDivider: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  const location = locateBlock(doc, selection.anchor.blockId);
  if (!location) return null;
  const { block, parent, indexInParent } = location;
  const builder = createTransaction();
  let at = indexInParent + 1;
  if (block.type === 'paragraph' && blockLength(block) === 0) builder.addStep(new SetBlockTypeStep(block.id, 'horizontal-rule', {}));
  else builder.addStep(new InsertBlockStep(at++, createBlock('horizontal-rule'), parent?.id));
  const paragraph = createBlock('paragraph');
  builder.addStep(new InsertBlockStep(at, paragraph, parent?.id));
  return builder.setSelection(collapsedSelection(paragraph.id, 0)).build();
};

/** The void block (a divider or an image) just before `blockId` in document order, or nothing. */
export function voidBlockBefore(doc: NoteDocument, blockId: string): string | undefined {
  const blocks = flattenBlocks(doc);
  const index = blocks.findIndex((b) => b.id === blockId);
  const previous = index > 0 ? blocks[index - 1] : undefined;
  return previous && (previous.type === 'horizontal-rule' || previous.type === 'image') ? previous.id : undefined;
}

/** Backspace at the start of a block that follows a divider or an image: that block goes, the caret stays. */
export const deleteVoidBefore: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  if (!selection.isCollapsed || selection.anchor.offset !== 0) return null;
  const voidId = voidBlockBefore(doc, selection.anchor.blockId);
  if (!voidId) return null;
  return createTransaction().addStep(new DeleteBlockStep(voidId)).setSelection(selection).build();
};
