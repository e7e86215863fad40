import { collapsedSelection, findBlock } from '../model/document';
import type { Attrs, Mark } from '../model/types';
import { AddMarkStep, DeleteTextStep, InsertTextStep, RemoveMarkStep, SetBlockTypeStep } from '../steps';
import type { CommandHandler } from '../editor/types';
import { marksAtSelection } from './selection';

/** Adds or removes a mark over a selection within one block, decided by the anchor's run. */
export const toggleMark: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const markType = command.params.markType;
  if (typeof markType !== 'string' || markType === '') return null;
  if (selection.isCollapsed || selection.anchor.blockId !== selection.head.blockId) return null;
  const blockId = selection.anchor.blockId;
  if (!findBlock(doc, blockId)) return null;
  const from = Math.min(selection.anchor.offset, selection.head.offset);
  const to = Math.max(selection.anchor.offset, selection.head.offset);
  const active = marksAtSelection(selection, doc).some((m) => m.type === markType);
  const step = active ? new RemoveMarkStep(blockId, from, to, markType) : new AddMarkStep(blockId, from, to, { type: markType });
  return createTransaction().addStep(step).build();
};

/** Changes the type of the block `blockId`, or of the anchor's block. */
export const setBlockType: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const blockType = command.params.blockType;
  if (typeof blockType !== 'string' || blockType === '') return null;
  const attrs = (command.params.attrs as Attrs | undefined) ?? {};
  const given = command.params.blockId;
  const blockId = typeof given === 'string' && given !== '' ? given : selection.anchor.blockId;
  if (!findBlock(doc, blockId)) return null;
  return createTransaction().addStep(new SetBlockTypeStep(blockId, blockType, attrs)).build();
};

/** Inserts a note's title carrying only a `noteLink` mark, replacing [replaceFrom, replaceTo) when given. */
export const insertNoteLink: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const { noteId, noteTitle, replaceFrom, replaceTo } = command.params;
  if (typeof noteId !== 'string' || noteId === '' || typeof noteTitle !== 'string' || noteTitle === '') return null;
  const blockId = selection.anchor.blockId;
  if (!findBlock(doc, blockId)) return null;
  const mark: Mark = { type: 'noteLink', attrs: { noteId, noteTitle } };
  const builder = createTransaction();
  let at = selection.anchor.offset;
  if (typeof replaceFrom === 'number' && typeof replaceTo === 'number') {
    builder.addStep(new DeleteTextStep(blockId, replaceFrom, replaceTo));
    at = replaceFrom;
  }
  builder.addStep(new InsertTextStep(blockId, at, noteTitle, [mark]));
  return builder.setSelection(collapsedSelection(blockId, at + noteTitle.length)).build();
};
