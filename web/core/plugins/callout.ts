import { BuiltinPlugin } from './BuiltinPlugin';
import { calloutVariants, type Schema } from '../model/schema';

export { calloutVariants };

/** The variant when it is one of the five, else "info". */
export function normalizeCalloutVariant(value: unknown): string {
  return typeof value === 'string' && (calloutVariants as readonly string[]).includes(value) ? value : 'info';
}

/** Registers the `callout` block and changes a callout's variant. */
export class CalloutPlugin extends BuiltinPlugin {
  readonly name = 'callout';
  readonly priority = 500;

  onSchemaExtend(schema: Schema): void {
    if (schema.hasBlock('callout')) return;
    schema.registerBlock({
      type: 'callout',
      content: 'inline',
      attrs: {
        variant: {
          default: 'info',
          validate: (value) => typeof value === 'string' && (calloutVariants as readonly string[]).includes(value),
        },
      },
    });
  }

  /** Makes the block a callout of the (normalised) variant. */
  setVariant(blockId: string, variant: string): boolean {
    return (
      this.context?.dispatch({
        type: 'setBlockType',
        params: { blockId, blockType: 'callout', attrs: { variant: normalizeCalloutVariant(variant) } },
        source: 'user',
      }) ?? false
    );
  }
}
