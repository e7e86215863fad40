import { blockText, collapsedSelection, createBlock, findBlock, locateBlock } from '../model/document';
import type { Attrs, NoteDocument } from '../model/types';
import { AddMarkStep, DeleteTextStep, InsertBlockStep, SetBlockTypeStep } from '../steps';
import type { CommandHandler } from '../editor/types';
import { blockIndent } from '../lists/listRules';
import { shortcutOnEnter, shortcutOnSpace, type BlockShape } from './shortcutRules';

/**
 * Turns the caret's paragraph into `shape`, removing the `markerLength`
 * characters of its shortcut at the start; a divider also gets an empty
 * paragraph after it, which takes the caret.
 */
export const applyBlockShortcut: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const { blockType, attrs, markerLength } = command.params;
  if (typeof blockType !== 'string' || typeof markerLength !== 'number' || !selection.isCollapsed) return null;
  const location = locateBlock(doc, selection.anchor.blockId);
  if (!location) return null;
  const { block, parent, indexInParent } = location;
  const builder = createTransaction();
  if (markerLength > 0) builder.addStep(new DeleteTextStep(block.id, 0, markerLength));
  builder.addStep(new SetBlockTypeStep(block.id, blockType, (attrs as Attrs | undefined) ?? {}));
  if (blockType !== 'horizontal-rule') return builder.setSelection(collapsedSelection(block.id, 0)).build();
  const paragraph = createBlock('paragraph');
  builder.addStep(new InsertBlockStep(indexInParent + 1, paragraph, parent?.id));
  return builder.setSelection(collapsedSelection(paragraph.id, 0)).build();
};

/**
 * The shortcut that a space typed at `offset` of the block starts, with the
 * length of its marker (the typed space included): in a paragraph any of
 * `shortcutOnSpace`, in a bullet item a checklist marker (keeping its indent).
 */
export function spaceShortcut(doc: NoteDocument, blockId: string, offset: number): (BlockShape & { markerLength: number }) | undefined {
  const block = findBlock(doc, blockId);
  if (!block) return undefined;
  const marker = blockText(block).slice(0, offset);
  const shape = shortcutOnSpace(marker);
  if (!shape) return undefined;
  if (block.type === 'paragraph') return { ...shape, markerLength: offset + 1 };
  if (block.type === 'list-item' && shape.type === 'todo-item') {
    return { ...shape, attrs: { ...shape.attrs, indent: blockIndent(block) }, markerLength: offset + 1 };
  }
  return undefined;
}

/** The shortcut that Enter at the end of the paragraph `blockId` completes ("```" or "---"), or nothing. */
export function enterShortcut(doc: NoteDocument, blockId: string, offset: number): (BlockShape & { markerLength: number }) | undefined {
  const block = findBlock(doc, blockId);
  if (!block || block.type !== 'paragraph') return undefined;
  const text = blockText(block);
  if (offset !== text.length) return undefined;
  const shape = shortcutOnEnter(text);
  return shape && { ...shape, markerLength: text.length };
}


/**
 * Marks the text between the markers of an inline shortcut whose closing
 * marker ends at the caret, and removes both markers; the caret goes after the
 * marked text, which the next typed text does not continue.
 */
export const applyInlineShortcut: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const { markType, openAt, openLength, closeLength } = command.params;
  if (typeof markType !== 'string' || typeof openAt !== 'number' || typeof openLength !== 'number' || typeof closeLength !== 'number') {
    return null;
  }
  if (!selection.isCollapsed || !findBlock(doc, selection.anchor.blockId)) return null;
  const { blockId, offset } = selection.anchor;
  const end = offset - closeLength - openLength;
  if (end <= openAt) return null;
  return createTransaction()
    .addStep(new DeleteTextStep(blockId, offset - closeLength, offset))
    .addStep(new DeleteTextStep(blockId, openAt, openAt + openLength))
    .addStep(new AddMarkStep(blockId, openAt, end, { type: markType }))
    .setMeta('custom', { endsMark: markType })
    .setSelection(collapsedSelection(blockId, end))
    .build();
};
