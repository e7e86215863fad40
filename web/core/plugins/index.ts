export { BuiltinPlugin } from './BuiltinPlugin';
export { CalloutPlugin, calloutVariants, normalizeCalloutVariant } from './callout';
export { NoteLinkPlugin } from './note-link';
export type { NoteResolver, NoteSearchResult } from './note-link';
export { TabsPlugin } from './tabs';
export { TodoListPlugin, todoShortcutPattern } from './todo-list';
export { UndoRedoPlugin } from './undo-redo';
export { defaultEditorPlugins } from './defaults';
