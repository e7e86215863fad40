import { blockText, collapsedSelection, findBlock } from '../model/document';
import { DeleteTextStep, SplitBlockStep } from '../steps';
import type { CommandHandler, CommandRegistry, DispatchFn, EditorInputEvent } from '../editor/types';
import { BuiltinPlugin } from '../plugins/BuiltinPlugin';

/** Enter on the empty last line of a code block: the empty line goes and a paragraph follows the block. */
export const exitCodeBlock: CommandHandler = (_command, { doc, selection, createTransaction }) => {
  const block = findBlock(doc, selection.anchor.blockId);
  if (!block || block.type !== 'code' || !selection.isCollapsed) return null;
  const text = blockText(block);
  if (selection.anchor.offset !== text.length || !text.endsWith('\n')) return null;
  const split = new SplitBlockStep(block.id, text.length - 1);
  return createTransaction()
    .addStep(new DeleteTextStep(block.id, text.length - 1, text.length))
    .addStep(split)
    .setSelection(collapsedSelection(split.newBlockId, 0))
    .build();
};

/**
 * Code blocks hold lines: Enter puts a line break in the block, and on its
 * empty last line leaves it; Shift+Enter always breaks the line; Tab types two spaces.
 */
export class CodeBlockPlugin extends BuiltinPlugin {
  readonly name = 'code-block';
  readonly priority = 500;

  onCommandsRegister(registry: CommandRegistry): void {
    registry.register('exitCodeBlock', exitCodeBlock);
  }

  onInputEvent(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent | undefined {
    const context = this.context;
    if (!context || !event.data) return undefined;
    const selection = context.getSelection();
    const block = findBlock(context.getDoc(), selection.anchor.blockId);
    if (!block || block.type !== 'code' || selection.anchor.blockId !== selection.head.blockId) return undefined;
    const insert = (text: string) => dispatch({ type: 'insertText', params: { text }, source: 'user' });
    if (event.type === 'keydown') {
      const { key, shiftKey, ctrlKey, metaKey, altKey } = event.data;
      if (key !== 'Tab' || ctrlKey || metaKey || altKey) return undefined;
      if (!shiftKey) insert('  ');
      return { ...event, consumed: true };
    }
    if (event.type !== 'beforeinput') return undefined;
    const { inputType } = event.data;
    if (inputType !== 'insertParagraph' && inputType !== 'insertLineBreak') return undefined;
    if (inputType === 'insertLineBreak' || !dispatch({ type: 'exitCodeBlock', params: {}, source: 'user' })) insert('\n');
    return { ...event, consumed: true };
  }
}
