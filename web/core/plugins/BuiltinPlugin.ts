import type { EditorPlugin, PluginContext } from '../editor/types';

/**
 * The common shape of the built-in plugins: version "0.1.0", no dependencies,
 * and the plugin context kept from `initialize` until `destroy`.
 */
export abstract class BuiltinPlugin implements EditorPlugin {
  abstract readonly name: string;
  abstract readonly priority: number;
  readonly version = '0.1.0';
  readonly dependencies: string[] = [];
  protected context: PluginContext | undefined;

  initialize(context: PluginContext): void {
    this.context = context;
  }

  destroy(): void {
    this.context = undefined;
  }
}
