import { collapsedSelection, findBlock } from '../model/document';
import type { Attrs, Mark, TextRun } from '../model/types';
import { AddMarkStep, DeleteTextStep, InsertTextStep, RemoveMarkStep, SetBlockTypeStep } from '../steps';
import type { CommandHandler } from '../editor/types';
import { marksAtSelection } from './selection';

/** The stretches of [from, to) whose runs have (or lack) a mark of the type, neighbours joined. */
function markStretches(runs: TextRun[], from: number, to: number, markType: string, having: boolean): Array<[number, number]> {
  const stretches: Array<[number, number]> = [];
  let start = 0;
  for (const run of runs) {
    const end = start + run.text.length;
    const a = Math.max(start, from);
    const b = Math.min(end, to);
    if (a < b && run.marks.some((m) => m.type === markType) === having) {
      const last = stretches[stretches.length - 1];
      if (last && last[1] === a) last[1] = b;
      else stretches.push([a, b]);
    }
    start = end;
  }
  return stretches;
}

/**
 * Adds or removes a mark over a selection within one block, decided by the
 * anchor's run. Only the stretches that change get a step, so undoing the
 * toggle leaves the text that already had (or lacked) the mark as it was.
 */
export const toggleMark: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const markType = command.params.markType;
  if (typeof markType !== 'string' || markType === '') return null;
  if (selection.isCollapsed || selection.anchor.blockId !== selection.head.blockId) return null;
  const blockId = selection.anchor.blockId;
  const block = findBlock(doc, blockId);
  if (!block) return null;
  const from = Math.min(selection.anchor.offset, selection.head.offset);
  const to = Math.max(selection.anchor.offset, selection.head.offset);
  const active = marksAtSelection(selection, doc).some((m) => m.type === markType);
  const builder = createTransaction();
  for (const [a, b] of markStretches(block.content, from, to, markType, active)) {
    builder.addStep(active ? new RemoveMarkStep(blockId, a, b, markType) : new AddMarkStep(blockId, a, b, { type: markType }));
  }
  return builder.steps.length > 0 ? builder.build() : null;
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
