import {
  GestureEngine,
  type GesturePreview,
  type GestureKind,
  type HitTestProvider,
  type ViewportPoint,
} from '../highlight/GestureEngine';
import { collapsedSelection, createBlock, createDocument } from '../model/document';
import { Schema } from '../model/schema';
import type { DocRange, EditorSelection, NoteDocument } from '../model/types';
import type { Transaction } from '../steps/transaction';
import { builtinCommands } from './builtinCommands';
import { PluginHost } from './PluginHost';
import { TransactionEngine } from './TransactionEngine';
import type {
  CommandHandler,
  DocChangedEvent,
  EditorCommand,
  EditorInputEvent,
  EditorPlugin,
  PluginContext,
  SelectionChangedEvent,
  ToolMode,
} from './types';

/** What an Editor starts from; all optional. */
export interface EditorOptions {
  doc?: NoteDocument;
  selection?: EditorSelection;
  plugins?: EditorPlugin[];
}

/**
 * The engine behind one open note: the document and selection, commands,
 * history, plugins and the highlight tool's gestures. The document changes
 * only through `dispatch`/`applyTransaction`, `undo` and `redo`.
 */
export class Editor {
  readonly schema: Schema;
  readonly pluginHost: PluginHost;
  readonly gestureEngine: GestureEngine;
  readonly transactionEngine: TransactionEngine;
  private docListeners: Array<(event: DocChangedEvent) => void> = [];
  private selectionListeners: Array<(event: SelectionChangedEvent) => void> = [];

  constructor(options: EditorOptions = {}) {
    this.schema = new Schema();
    this.pluginHost = new PluginHost();
    this.gestureEngine = new GestureEngine();

    let doc = options.doc ?? createDocument();
    if (doc.blocks.length === 0) doc = { ...doc, blocks: [createBlock('paragraph')] };
    const selection = options.selection ?? collapsedSelection(doc.blocks[0].id, 0);
    this.transactionEngine = new TransactionEngine(doc, selection);
    this.transactionEngine.setDocumentValidator((d) => this.schema.validateDocument(d));

    this.gestureEngine.onCommit((range, kind, attributes) => this.commitGesture(kind, range, attributes));
    this.pluginHost.onToolModeChange(() => this.gestureEngine.setToolMode(this.pluginHost.toolMode));
    this.transactionEngine.addPreApplyHook((transaction, current) =>
      this.pluginHost.runPreApplyHooks(transaction, current),
    );
    this.transactionEngine.addPostApplyHook((transaction, oldDoc, newDoc) =>
      this.pluginHost.runPostApplyHooks(transaction, oldDoc, newDoc),
    );
    this.transactionEngine.setDocChangeHandler((oldDoc, newDoc, transaction) => {
      for (const listener of [...this.docListeners]) listener({ oldDoc, newDoc, transaction });
    });
    this.transactionEngine.setSelectionChangeHandler((oldSelection, newSelection) => {
      this.pluginHost.notifySelectionChange(oldSelection, newSelection);
      for (const listener of [...this.selectionListeners]) listener({ oldSelection, newSelection });
    });

    for (const plugin of options.plugins ?? []) this.pluginHost.register(plugin);
    for (const [name, handler] of Object.entries(builtinCommands())) this.transactionEngine.registerCommand(name, handler);

    const context: PluginContext = {
      getDoc: () => this.doc,
      getSelection: () => this.selection,
      dispatch: (command) => this.dispatch(command),
      getToolMode: () => this.toolMode,
      setToolMode: (mode) => this.setToolMode(mode),
    };
    this.pluginHost.initialize(context, this.schema, {
      register: (name, handler) => this.transactionEngine.registerCommand(name, handler),
    });
  }

  get doc(): NoteDocument {
    return this.transactionEngine.doc;
  }

  get selection(): EditorSelection {
    return this.transactionEngine.selection;
  }

  get canUndo(): boolean {
    return this.transactionEngine.canUndo;
  }

  get canRedo(): boolean {
    return this.transactionEngine.canRedo;
  }

  get toolMode(): ToolMode {
    return this.pluginHost.toolMode;
  }

  /** "undo" and "redo" run the history; every other command goes to its handler. */
  dispatch(command: EditorCommand): boolean {
    if (command.type === 'undo') return this.undo();
    if (command.type === 'redo') return this.redo();
    return this.transactionEngine.dispatch(command);
  }

  applyTransaction(transaction: Transaction): boolean {
    return this.transactionEngine.apply(transaction);
  }

  registerCommand(name: string, handler: CommandHandler): void {
    this.transactionEngine.registerCommand(name, handler);
  }

  updateSelection(selection: EditorSelection): void {
    this.transactionEngine.updateSelection(selection);
  }

  undo(): boolean {
    return this.transactionEngine.undo();
  }

  redo(): boolean {
    return this.transactionEngine.redo();
  }

  /**
   * Offers an input event to the plugins; true when it came back consumed (or
   * as nothing), telling the caller to cancel the page's own handling.
   */
  handleInputEvent(type: string, data: Record<string, unknown> | undefined, source = 'editor'): boolean {
    const event: EditorInputEvent = { type, data, timestamp: Date.now(), source, consumed: false };
    const result = this.pluginHost.dispatchInputEvent(event, (command) => this.dispatch(command));
    return !result || result.consumed;
  }

  /** Sets the tool mode of the plugins and of the gesture engine. */
  setToolMode(mode: ToolMode): void {
    this.pluginHost.setToolMode(mode);
    this.gestureEngine.setToolMode(mode);
  }

  setHitTestProvider(provider: HitTestProvider | null | undefined): void {
    this.gestureEngine.setHitTestProvider(provider);
  }

  setHighlightColor(color: string): void {
    this.gestureEngine.setHighlightColor(color);
  }

  pointerDown(point: ViewportPoint): void {
    this.gestureEngine.pointerDown(point);
  }

  pointerMove(point: ViewportPoint): void {
    this.gestureEngine.pointerMove(point);
  }

  pointerUp(point: ViewportPoint): void {
    this.gestureEngine.pointerUp(point);
  }

  cancelGesture(): void {
    this.gestureEngine.cancelGesture();
  }

  getGesturePreview(): GesturePreview | null {
    return this.gestureEngine.getPreviewState();
  }

  /** Commits a finished stroke as the command "gesture:" + kind. */
  commitGesture(kind: GestureKind | string, range: DocRange, attributes: Record<string, unknown>): boolean {
    return this.dispatch({ type: `gesture:${kind}`, params: { range, attributes }, source: 'user' });
  }

  getPlugin<T extends EditorPlugin = EditorPlugin>(name: string): T | undefined {
    return this.pluginHost.getPlugin<T>(name);
  }

  /** Adds a document listener; returns its unsubscribe function. */
  onDocChanged(listener: (event: DocChangedEvent) => void): () => void {
    this.docListeners.push(listener);
    return () => {
      this.docListeners = this.docListeners.filter((l) => l !== listener);
    };
  }

  /** Adds a selection listener; returns its unsubscribe function. */
  onSelectionChanged(listener: (event: SelectionChangedEvent) => void): () => void {
    this.selectionListeners.push(listener);
    return () => {
      this.selectionListeners = this.selectionListeners.filter((l) => l !== listener);
    };
  }

  /** Destroys the plugins and drops every listener. */
  destroy(): void {
    this.pluginHost.destroy();
    this.docListeners = [];
    this.selectionListeners = [];
  }
}
