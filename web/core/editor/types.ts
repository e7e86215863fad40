import type { EditorSelection, NoteDocument } from '../model/types';
import type { Schema } from '../model/schema';
import type { Transaction, TransactionBuilder } from '../steps/transaction';

/** A command sent to the editor: a name, its parameters and where it comes from ("user" for the interface). */
export interface EditorCommand {
  type: string;
  params: Record<string, unknown>;
  source: string;
}

/** What a command handler sees: the current state and a builder carrying the command's source. */
export interface CommandContext {
  doc: NoteDocument;
  selection: EditorSelection;
  createTransaction(): TransactionBuilder;
}

/** Turns a command into a transaction, or nothing when the command does not apply; changes nothing itself. */
export type CommandHandler = (command: EditorCommand, context: CommandContext) => Transaction | null | undefined;

/** Registers commands; a name registered again replaces its handler. */
export interface CommandRegistry {
  register(name: string, handler: CommandHandler): void;
}

/** The editor's tool mode: "default", or "highlight" while the highlight tool is on. */
export type ToolMode = string;

/** An input event offered to the plugins before the input handler acts on it. */
export interface EditorInputEvent {
  type: 'beforeinput' | 'keydown' | string;
  data: Record<string, unknown> | undefined;
  timestamp: number;
  source: string;
  consumed: boolean;
}

/** Sends a command to the editor. */
export type DispatchFn = (command: EditorCommand) => boolean;

/** What a plugin receives in `initialize`. */
export interface PluginContext {
  getDoc(): NoteDocument;
  getSelection(): EditorSelection;
  dispatch: DispatchFn;
  getToolMode(): ToolMode;
  setToolMode(mode: ToolMode): void;
}

/** A plugin: a name, a priority (lower runs first) and optional hooks. */
export interface EditorPlugin {
  name: string;
  version: string;
  dependencies: string[];
  priority: number;
  onSchemaExtend?(schema: Schema): void;
  initialize?(context: PluginContext): void;
  onCommandsRegister?(registry: CommandRegistry): void;
  onInputEvent?(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent | null | undefined | void;
  onBeforeApply?(transaction: Transaction, doc: NoteDocument): Transaction | null | undefined | void;
  onAfterApply?(transaction: Transaction, oldDoc: NoteDocument, newDoc: NoteDocument): void;
  onSelectionChange?(oldSelection: EditorSelection, newSelection: EditorSelection): void;
  onToolModeChange?(oldMode: ToolMode, newMode: ToolMode): void;
  destroy?(): void;
}

/** Told after every applied transaction. */
export interface DocChangedEvent {
  oldDoc: NoteDocument;
  newDoc: NoteDocument;
  transaction: Transaction;
}

/** Told after every selection change. */
export interface SelectionChangedEvent {
  oldSelection: EditorSelection;
  newSelection: EditorSelection;
}
