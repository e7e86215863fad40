import { blockText, collapsedSelection, findBlock, type EditorStateBinding } from '../../core';

/** What the fold control can do for the block at the selection's anchor: "none" when folding does not apply. */
export type CollapseAction = 'fold' | 'unfold' | 'none';

/** The fold control's action for the binding's current anchor block (no block, or less than two characters: "none"). */
export function collapseActionOf(state: Pick<EditorStateBinding, 'doc' | 'selection'>): CollapseAction {
  const block = findBlock(state.doc, state.selection.anchor.blockId);
  if (!block) return 'none';
  if (block.attrs.collapsed === true) return 'unfold';
  return blockText(block).length < 2 ? 'none' : 'fold';
}

/** The control's label for an action. */
export function collapseLabel(action: CollapseAction): 'Свернуть' | 'Развернуть' {
  return action === 'unfold' ? 'Развернуть' : 'Свернуть';
}

/**
 * Folds or unfolds the block at the selection's anchor: a range is first
 * reduced to a caret at its anchor, so only that block (or its folded group) changes.
 */
export function toggleAnchorCollapse(state: Pick<EditorStateBinding, 'editor' | 'selection' | 'dispatch'>): boolean {
  const { anchor, isCollapsed } = state.selection;
  if (!isCollapsed) state.editor.updateSelection(collapsedSelection(anchor.blockId, anchor.offset));
  return state.dispatch({ type: 'toggleCollapse', params: {}, source: 'user' });
}
