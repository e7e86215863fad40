import { blockText, collapsedSelection, findBlock } from '../model/document';
import type { Schema } from '../model/schema';
import { DeleteTextStep, SetBlockTypeStep, SetBlockAttributesStep } from '../steps';
import type { CommandHandler, CommandRegistry, DispatchFn, EditorInputEvent } from '../editor/types';
import { BuiltinPlugin } from './BuiltinPlugin';

/** A checklist marker typed at the start of a paragraph: optional "-"/"*" list marker, then "[", " "/"x"/"X" or nothing, "]". */
export const todoShortcutPattern = /^(?:[-*]\s+)?\[([ xX]?)\]$/;

/** Whether the text before the caret is a checklist marker, and whether it asks for a checked item. */
function matchTodoShortcut(textBeforeCaret: string): { checked: boolean } | undefined {
  const match = todoShortcutPattern.exec(textBeforeCaret);
  return match ? { checked: match[1] === 'x' || match[1] === 'X' } : undefined;
}

/** Flips `checked` of the `todo-item` `blockId` (or the anchor's block). */
const toggleTodoChecked: CommandHandler = (command, { doc, selection, createTransaction }) => {
  const given = command.params.blockId;
  const blockId = typeof given === 'string' && given !== '' ? given : selection.anchor.blockId;
  const block = findBlock(doc, blockId);
  if (!block || block.type !== 'todo-item') return null;
  return createTransaction()
    .addStep(new SetBlockAttributesStep(blockId, { checked: !block.attrs.checked }))
    .build();
};

/**
 * Turns a paragraph that starts with a checklist marker before the caret into
 * a `todo-item`; with `afterSpace`, the marker is followed by the space just
 * typed before the caret, which goes with it.
 */
const convertTodoShortcut: CommandHandler = (command, { doc, selection, createTransaction }) => {
  if (!selection.isCollapsed) return null;
  const { blockId, offset } = selection.anchor;
  const block = findBlock(doc, blockId);
  const before = block ? blockText(block).slice(0, offset) : '';
  const marker = command.params.afterSpace === true && before.endsWith(' ') ? before.slice(0, -1) : before;
  if (!block || block.type !== 'paragraph' || !matchTodoShortcut(marker)) return null;
  return createTransaction()
    .addStep(new DeleteTextStep(blockId, 0, offset))
    .addStep(new SetBlockTypeStep(blockId, 'todo-item', { checked: Boolean(command.params.checked), indent: 0 }))
    .setSelection(collapsedSelection(blockId, 0))
    .build();
};

/** Turns an empty (or blank) `todo-item` into an empty paragraph. */
const exitTodoItem: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  const { blockId } = selection.anchor;
  const block = findBlock(doc, blockId);
  if (!block || block.type !== 'todo-item') return null;
  const text = blockText(block);
  if (text.trim() !== '') return null;
  const builder = createTransaction();
  if (text !== '') builder.addStep(new DeleteTextStep(blockId, 0, text.length));
  return builder
    .addStep(new SetBlockTypeStep(blockId, 'paragraph', {}))
    .setSelection(collapsedSelection(blockId, 0))
    .build();
};

/** Checklists: the `todo-item` block, its commands and its input rules. */
export class TodoListPlugin extends BuiltinPlugin {
  readonly name = 'todo-list';
  readonly priority = 500;

  onSchemaExtend(schema: Schema): void {
    if (schema.hasBlock('todo-item')) return;
    schema.registerBlock({
      type: 'todo-item',
      content: 'inline',
      attrs: { checked: { default: false }, indent: { default: 0 } },
    });
  }

  onCommandsRegister(registry: CommandRegistry): void {
    registry.register('toggleTodoChecked', toggleTodoChecked);
    registry.register('convertTodoShortcut', convertTodoShortcut);
    registry.register('exitTodoItem', exitTodoItem);
  }

  /** Toggles a top-level `todo-item`; anything else is ignored. */
  toggleChecked(blockId: string): boolean {
    const context = this.context;
    if (!context) return false;
    const block = context.getDoc().blocks.find((b) => b.id === blockId);
    if (!block || block.type !== 'todo-item') return false;
    return context.dispatch({ type: 'toggleTodoChecked', params: { blockId }, source: 'user' });
  }

  onInputEvent(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent | undefined {
    const context = this.context;
    if (!context || event.type !== 'beforeinput' || !event.data) return undefined;
    const selection = context.getSelection();
    if (!selection.isCollapsed) return undefined;
    const block = findBlock(context.getDoc(), selection.anchor.blockId);
    if (!block) return undefined;
    const { inputType, data } = event.data;
    const text = blockText(block);
    if ((inputType === 'insertParagraph' || inputType === 'insertLineBreak') && block.type === 'todo-item') {
      if (text.trim() !== '') return undefined;
      dispatch({ type: 'exitTodoItem', params: {}, source: 'user' });
      return { ...event, consumed: true };
    }
    if (inputType === 'insertText' && data === ' ' && block.type === 'paragraph') {
      const match = matchTodoShortcut(text.slice(0, selection.anchor.offset));
      if (!match) return undefined;
      // The space is typed first, so that undo right after gives back the marker and the space.
      dispatch({ type: 'insertText', params: { text: ' ', typed: true }, source: 'user' });
      dispatch({ type: 'convertTodoShortcut', params: { checked: match.checked, afterSpace: true }, source: 'user' });
      return { ...event, consumed: true };
    }
    return undefined;
  }
}
