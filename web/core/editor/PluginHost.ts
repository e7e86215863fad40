import type { Schema } from '../model/schema';
import type { EditorSelection, NoteDocument } from '../model/types';
import type { Transaction } from '../steps/transaction';
import type { CommandRegistry, DispatchFn, EditorInputEvent, EditorPlugin, PluginContext, ToolMode } from './types';

/**
 * Holds an editor's plugins sorted by priority (registration order among
 * equals) and calls their hooks in that order; also owns the tool mode.
 */
export class PluginHost {
  private plugins: EditorPlugin[] = [];
  private context: PluginContext | undefined;
  private mode: ToolMode = 'default';
  private readonly toolModeListeners: Array<(oldMode: ToolMode, newMode: ToolMode) => void> = [];

  /** Adds a plugin; a taken name or a dependency not yet registered throws. */
  register(plugin: EditorPlugin): void {
    if (this.plugins.some((p) => p.name === plugin.name)) {
      throw new Error(`Plugin "${plugin.name}" is already registered`);
    }
    for (const dependency of plugin.dependencies ?? []) {
      if (!this.plugins.some((p) => p.name === dependency)) {
        throw new Error(`Plugin "${plugin.name}" depends on "${dependency}" which is not registered`);
      }
    }
    // A stable sort keeps registration order among equal priorities.
    this.plugins = [...this.plugins, plugin].sort((a, b) => a.priority - b.priority);
  }

  /** The context given to the plugins at start; none before `initialize` or after `destroy`. */
  get pluginContext(): PluginContext | undefined {
    return this.context;
  }

  /** The registered plugins in the order their hooks run. */
  get all(): readonly EditorPlugin[] {
    return this.plugins;
  }

  initialize(context: PluginContext, schema: Schema, registry: CommandRegistry): void {
    this.context = context;
    for (const plugin of this.plugins) plugin.onSchemaExtend?.(schema);
    for (const plugin of this.plugins) {
      plugin.initialize?.(context);
      plugin.onCommandsRegister?.(registry);
    }
  }

  /** Destroys the plugins in reverse order and forgets them. */
  destroy(): void {
    for (const plugin of [...this.plugins].reverse()) plugin.destroy?.();
    this.plugins = [];
    this.context = undefined;
  }

  getPlugin<T extends EditorPlugin = EditorPlugin>(name: string): T | undefined {
    return this.plugins.find((p) => p.name === name) as T | undefined;
  }

  /** Passes the event through the plugins until one consumes it; returns the final event. */
  dispatchInputEvent(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent {
    let current = event;
    for (const plugin of this.plugins) {
      if (!plugin.onInputEvent) continue;
      const result = plugin.onInputEvent(current, dispatch);
      if (result) current = result;
      if (current.consumed) break;
    }
    return current;
  }

  /** Each plugin may replace the transaction; none can refuse it. */
  runPreApplyHooks(transaction: Transaction, doc: NoteDocument): Transaction {
    let current = transaction;
    for (const plugin of this.plugins) {
      const result = plugin.onBeforeApply?.(current, doc);
      if (result) current = result;
    }
    return current;
  }

  runPostApplyHooks(transaction: Transaction, oldDoc: NoteDocument, newDoc: NoteDocument): void {
    for (const plugin of this.plugins) plugin.onAfterApply?.(transaction, oldDoc, newDoc);
  }

  notifySelectionChange(oldSelection: EditorSelection, newSelection: EditorSelection): void {
    for (const plugin of this.plugins) plugin.onSelectionChange?.(oldSelection, newSelection);
  }

  get toolMode(): ToolMode {
    return this.mode;
  }

  /** Changes the tool mode; on a change tells the plugins, then the listeners. */
  setToolMode(mode: ToolMode): void {
    const old = this.mode;
    if (old === mode) return;
    this.mode = mode;
    for (const plugin of this.plugins) plugin.onToolModeChange?.(old, mode);
    for (const listener of this.toolModeListeners) listener(old, mode);
  }

  onToolModeChange(listener: (oldMode: ToolMode, newMode: ToolMode) => void): void {
    this.toolModeListeners.push(listener);
  }
}
