import { blockText, collapsedSelection, findBlock } from '../model/document';
import type { Block, NoteDocument } from '../model/types';
import { SetBlockAttributesStep } from '../steps';
import type { TransactionBuilder } from '../steps/transaction';
import type { CommandHandler } from '../editor/types';
import { blocksInSelection } from '../commands/selection';
import { summarizeText } from './summarize';

/** The id that names a block's folded group: its own as leader or lone fold, its leader's as member, else none. */
export function collapseGroupRoot(block: Block): string | undefined {
  if (block.attrs.collapseGroupIds !== undefined) return block.id;
  if (typeof block.attrs.collapseGroupLeader === 'string') return block.attrs.collapseGroupLeader;
  if (block.attrs.collapsed) return block.id;
  return undefined;
}

/** Adds one step that removes the four collapse attributes from a block. */
export function clearCollapse(blockId: string, builder: TransactionBuilder): void {
  builder.addStep(
    new SetBlockAttributesStep(blockId, {
      collapsed: undefined,
      summary: undefined,
      collapseGroupIds: undefined,
      collapseGroupLeader: undefined,
    }),
  );
}

function unfoldGroup(rootId: string, doc: NoteDocument, builder: TransactionBuilder): void {
  const root = findBlock(doc, rootId);
  if (!root) return;
  clearCollapse(rootId, builder);
  const members = root.attrs.collapseGroupIds;
  if (!Array.isArray(members)) return;
  for (const id of members) {
    if (typeof id === 'string' && findBlock(doc, id)) clearCollapse(id, builder);
  }
}

/** Folds the selected blocks (alone or as a group) or unfolds the folded groups among them. */
export const toggleCollapse: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  const ids = blocksInSelection(selection, doc);
  if (ids.length === 0) return null;
  const builder = createTransaction();

  if (ids.length === 1) {
    const block = findBlock(doc, ids[0]);
    if (!block) return null;
    if (block.attrs.collapsed) {
      unfoldGroup(collapseGroupRoot(block) ?? block.id, doc, builder);
      return builder.steps.length > 0 ? builder.build() : null;
    }
    const text = blockText(block);
    if (text.length < 2) return null;
    builder.addStep(new SetBlockAttributesStep(block.id, { collapsed: true, summary: summarizeText(text) }));
    return builder.setSelection(collapsedSelection(block.id, 0)).build();
  }

  const blocks = ids.map((id) => findBlock(doc, id)).filter((b): b is Block => b !== undefined);
  const folded = blocks.filter((b) => b.attrs.collapsed);
  if (folded.length > 0) {
    const roots = new Set<string>();
    for (const block of folded) {
      const root = collapseGroupRoot(block) ?? block.id;
      if (roots.has(root)) continue;
      roots.add(root);
      unfoldGroup(root, doc, builder);
    }
    return builder.steps.length > 0 ? builder.build() : null;
  }

  const kept = blocks.filter((b) => blockText(b).length >= 2);
  if (kept.length === 0) return null;
  const [leader, ...members] = kept;
  const summary = summarizeText(kept.map(blockText).join(' · '));
  builder.addStep(
    new SetBlockAttributesStep(leader.id, {
      collapsed: true,
      summary,
      collapseGroupIds: members.length > 0 ? members.map((b) => b.id) : undefined,
    }),
  );
  for (const member of members) {
    builder.addStep(new SetBlockAttributesStep(member.id, { collapsed: true, collapseGroupLeader: leader.id }));
  }
  return builder.setSelection(collapsedSelection(leader.id, 0)).build();
};
