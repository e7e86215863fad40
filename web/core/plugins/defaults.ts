import { HighlightPlugin } from '../highlight/HighlightPlugin';
import type { EditorPlugin } from '../editor/types';
import { CodeBlockPlugin } from '../code/CodeBlockPlugin';
import { ListsPlugin } from '../lists/ListsPlugin';
import { MarkdownShortcutsPlugin } from '../shortcuts/MarkdownShortcutsPlugin';
import { CalloutPlugin } from './callout';
import { NoteLinkPlugin } from './note-link';
import { TabsPlugin } from './tabs';
import { TodoListPlugin } from './todo-list';
import { UndoRedoPlugin } from './undo-redo';

/** A new list of the built-in plugins, one instance each, for one editor. */
export function defaultEditorPlugins(): EditorPlugin[] {
  return [
    new HighlightPlugin(),
    new NoteLinkPlugin({ resolver: () => [] }),
    new UndoRedoPlugin(),
    new TodoListPlugin(),
    new CalloutPlugin(),
    new TabsPlugin(),
    new MarkdownShortcutsPlugin(),
    new CodeBlockPlugin(),
    new ListsPlugin(),
  ];
}
