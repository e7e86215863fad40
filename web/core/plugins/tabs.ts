import { BuiltinPlugin } from './BuiltinPlugin';
import type { Schema } from '../model/schema';

/** Registers the `tab-group` and `tab-panel` blocks. */
export class TabsPlugin extends BuiltinPlugin {
  readonly name = 'tabs';
  readonly priority = 500;

  onSchemaExtend(schema: Schema): void {
    if (!schema.hasBlock('tab-group')) {
      schema.registerBlock({
        type: 'tab-group',
        content: 'void',
        attrs: { activeTab: { default: 0 } },
        allowChildren: true,
        allowedChildren: ['tab-panel'],
      });
    }
    if (!schema.hasBlock('tab-panel')) {
      schema.registerBlock({ type: 'tab-panel', content: 'inline', attrs: { label: { default: 'Tab' } } });
    }
  }
}
