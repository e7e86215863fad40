export { Editor } from './Editor';
export type { EditorOptions } from './Editor';
export { TransactionEngine } from './TransactionEngine';
export type { DocumentValidator, PostApplyHook, PreApplyHook } from './TransactionEngine';
export { PluginHost } from './PluginHost';
export { builtinCommands } from './builtinCommands';
export { EditorStateBinding } from './EditorStateBinding';
export { StoredMarks } from './StoredMarks';
export { HighlightModeBinding } from './HighlightModeBinding';
export type {
  CommandContext,
  CommandHandler,
  CommandRegistry,
  DispatchFn,
  DocChangedEvent,
  EditorCommand,
  EditorInputEvent,
  EditorPlugin,
  PluginContext,
  SelectionChangedEvent,
  ToolMode,
} from './types';
