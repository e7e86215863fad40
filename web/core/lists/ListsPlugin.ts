import { findBlock } from '../model/document';
import { blocksInSelection } from '../commands/selection';
import type { CommandRegistry, DispatchFn, EditorInputEvent } from '../editor/types';
import { BuiltinPlugin } from '../plugins/BuiltinPlugin';
import { deleteVoidBefore, exitListItem, indentListItems, insertDivider, liftListItem, voidBlockBefore } from './listCommands';
import { isListRow } from './listRules';

function command(type: string, params: Record<string, unknown> = {}) {
  return { type, params, source: 'user' };
}

/**
 * Lists and dividers: Tab and Shift+Tab nest and lift list and checklist
 * items, Enter in an empty item lifts it or ends the list, Backspace at the
 * start of an item makes it a paragraph, and Backspace after a divider removes it.
 */
export class ListsPlugin extends BuiltinPlugin {
  readonly name = 'lists';
  readonly priority = 500;

  onCommandsRegister(registry: CommandRegistry): void {
    registry.register('indentListItems', indentListItems);
    registry.register('exitListItem', exitListItem);
    registry.register('liftListItem', liftListItem);
    registry.register('insertDivider', insertDivider);
    registry.register('deleteVoidBefore', deleteVoidBefore);
  }

  onInputEvent(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent | undefined {
    const context = this.context;
    if (!context || !event.data) return undefined;
    const doc = context.getDoc();
    const selection = context.getSelection();
    if (event.type === 'keydown') {
      const { key, shiftKey, ctrlKey, metaKey, altKey } = event.data;
      if (key !== 'Tab' || ctrlKey || metaKey || altKey) return undefined;
      const rows = blocksInSelection(selection, doc).filter((id) => {
        const block = findBlock(doc, id);
        return block !== undefined && isListRow(block);
      });
      if (rows.length === 0) return undefined;
      dispatch(command('indentListItems', { delta: shiftKey ? -1 : 1 }));
      return { ...event, consumed: true };
    }
    if (event.type !== 'beforeinput' || !selection.isCollapsed) return undefined;
    const block = findBlock(doc, selection.anchor.blockId);
    if (!block) return undefined;
    const { inputType } = event.data;
    if (inputType === 'insertParagraph' || inputType === 'insertLineBreak') {
      return dispatch(command('exitListItem')) ? { ...event, consumed: true } : undefined;
    }
    if (inputType === 'deleteContentBackward' && selection.anchor.offset === 0) {
      if (block.type === 'list-item') return dispatch(command('liftListItem')) ? { ...event, consumed: true } : undefined;
      if (voidBlockBefore(doc, block.id)) return dispatch(command('deleteVoidBefore')) ? { ...event, consumed: true } : undefined;
    }
    return undefined;
  }
}
