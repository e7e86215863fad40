import { pasteBlocks } from '../clipboard/pasteBlocks';
import { editingCommands } from '../commands';
import { toggleCollapse } from '../collapse/toggleCollapse';
import { highlightCommands } from '../highlight/highlightCommands';
import type { CommandHandler } from './types';

/**
 * The commands every Editor registers when it is built, by name: the editing
 * commands, pasting blocks, folding, and the highlight tool's gesture commands.
 */
export function builtinCommands(): Record<string, CommandHandler> {
  return {
    ...editingCommands,
    pasteBlocks,
    toggleCollapse,
    ...highlightCommands,
  };
}
