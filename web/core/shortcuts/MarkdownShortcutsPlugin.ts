import { blockText, findBlock } from '../model/document';
import type { DispatchFn, CommandRegistry, EditorInputEvent } from '../editor/types';
import { BuiltinPlugin } from '../plugins/BuiltinPlugin';
import { applyBlockShortcut, applyInlineShortcut, enterShortcut, spaceShortcut } from './shortcutCommands';
import { inlineShortcut } from './shortcutRules';

/**
 * Markdown shortcuts. The typed characters go into the text first, as any
 * other typing, and the change they ask for follows as its own step, so that
 * undo right after a shortcut gives back exactly what was typed.
 */
export class MarkdownShortcutsPlugin extends BuiltinPlugin {
  readonly name = 'markdown-shortcuts';
  readonly priority = 500;

  onCommandsRegister(registry: CommandRegistry): void {
    registry.register('applyBlockShortcut', applyBlockShortcut);
    registry.register('applyInlineShortcut', applyInlineShortcut);
  }

  onInputEvent(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent | undefined {
    const context = this.context;
    if (!context || event.type !== 'beforeinput' || !event.data) return undefined;
    const selection = context.getSelection();
    if (!selection.isCollapsed) return undefined;
    const doc = context.getDoc();
    const { blockId, offset } = selection.anchor;
    const block = findBlock(doc, blockId);
    if (!block) return undefined;
    const { inputType, data } = event.data;
    const typeThen = (text: string, type: string, params: Record<string, unknown>) => {
      if (!dispatch({ type: 'insertText', params: { text, typed: true }, source: 'user' })) return undefined;
      dispatch({ type, params, source: 'user' });
      return { ...event, consumed: true };
    };
    if (inputType === 'insertText' && data === ' ') {
      const shortcut = spaceShortcut(doc, blockId, offset);
      if (!shortcut) return undefined;
      return typeThen(' ', 'applyBlockShortcut', { blockType: shortcut.type, attrs: shortcut.attrs, markerLength: shortcut.markerLength });
    }
    if (inputType === 'insertText' && typeof data === 'string' && data.length === 1 && block.type !== 'code') {
      const shortcut = inlineShortcut(blockText(block).slice(0, offset), data);
      if (!shortcut) return undefined;
      return typeThen(data, 'applyInlineShortcut', { ...shortcut });
    }
    if (inputType === 'insertParagraph') {
      const shortcut = enterShortcut(doc, blockId, offset);
      if (!shortcut) return undefined;
      dispatch({
        type: 'applyBlockShortcut',
        params: { blockType: shortcut.type, attrs: shortcut.attrs, markerLength: shortcut.markerLength },
        source: 'user',
      });
      return { ...event, consumed: true };
    }
    return undefined;
  }
}
