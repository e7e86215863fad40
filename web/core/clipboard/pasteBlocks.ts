import { blockText, collapsedSelection, findBlock, locateBlock } from '../model/document';
import type { Block } from '../model/types';
import {
  AddAnnotationStep,
  InsertBlockStep,
  InsertTextStep,
  MergeBlocksStep,
  SetBlockTypeStep,
  SplitBlockStep,
} from '../steps';
import type { CommandHandler } from '../editor/types';
import { deleteSelection, orderedEnds } from '../commands/selection';
import { withNewIds } from './slice';

/** Whether the block holds text (a divider or an image holds none). */
function holdsText(block: Block): boolean {
  return block.type !== 'horizontal-rule' && block.type !== 'image';
}

/**
 * Puts pasted `blocks` in at the caret (a selected range is removed first), as
 * one undo step. The first block's text joins the text before the caret and
 * the last block's text the text after it, so a paste inside a paragraph
 * stays in it; a caret's empty paragraph takes the first block's type. Blocks
 * between go in whole, under new ids. The caret ends after the pasted text
 * (after a pasted divider, in the text that follows it).
 */
export const pasteBlocks: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const given = command.params.blocks;
  if (!Array.isArray(given) || given.length === 0) return null;
  const pasted = (given as Block[]).map(withNewIds);
  if (!findBlock(doc, selection.anchor.blockId)) return null;
  const builder = createTransaction();
  const [start, end] = orderedEnds(selection, doc);
  const endBlock = findBlock(doc, end.blockId);
  const prefix = blockText(findBlock(doc, start.blockId)!).slice(0, start.offset);
  const suffix = endBlock ? blockText(endBlock).slice(end.offset) : '';
  const at = selection.isCollapsed ? selection.anchor : deleteSelection(builder, doc, selection);
  const location = locateBlock(doc, at.blockId)!;
  const target = location.block;
  const parentId = location.parent?.id;
  const first = pasted[0];
  const last = pasted[pasted.length - 1];
  const blankTarget = prefix === '' && suffix === '' && target.type === 'paragraph';

  /** Adds a block's text, and its highlights, at `offset` of `blockId`. */
  const insertRuns = (block: Block, blockId: string, offset: number) => {
    let position = offset;
    for (const run of block.content) {
      if (run.text === '') continue;
      builder.addStep(new InsertTextStep(blockId, position, run.text, run.marks));
      position += run.text.length;
    }
    for (const annotation of block.annotations) {
      const point = (p: { offset: number }) => ({ blockId, offset: p.offset + offset });
      builder.addStep(new AddAnnotationStep({ ...annotation, range: { anchor: point(annotation.range.anchor), head: point(annotation.range.head) } }));
    }
    return position;
  };

  // One block of text inside a block: its text goes in at the caret.
  if (pasted.length === 1 && holdsText(first) && !(blankTarget && first.type !== 'paragraph')) {
    const end = insertRuns(first, at.blockId, at.offset);
    return builder.setSelection(collapsedSelection(at.blockId, end)).build();
  }
  if (pasted.length === 1 && blankTarget) {
    builder.addStep(new SetBlockTypeStep(at.blockId, first.type, first.attrs));
    const end = holdsText(first) ? insertRuns(first, at.blockId, 0) : 0;
    return builder.setSelection(collapsedSelection(at.blockId, end)).build();
  }

  const split = new SplitBlockStep(at.blockId, at.offset);
  builder.addStep(split);
  let index = location.indexInParent + 1;
  let rest = pasted;
  if (holdsText(first)) {
    if (prefix === '' && target.type === 'paragraph') builder.addStep(new SetBlockTypeStep(at.blockId, first.type, first.attrs));
    insertRuns(first, at.blockId, at.offset);
    rest = pasted.slice(1);
  } else if (prefix === '' && target.type === 'paragraph') {
    builder.addStep(new SetBlockTypeStep(at.blockId, first.type, first.attrs));
    rest = pasted.slice(1);
  }
  for (const block of rest) builder.addStep(new InsertBlockStep(index++, block, parentId));
  const lastText = rest.length > 0 ? last : undefined;
  if (lastText && holdsText(lastText)) {
    const end = blockText(lastText).length;
    builder.addStep(new MergeBlocksStep(lastText.id, split.newBlockId));
    return builder.setSelection(collapsedSelection(lastText.id, end)).build();
  }
  return builder.setSelection(collapsedSelection(split.newBlockId, 0)).build();
};
