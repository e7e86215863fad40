import type { Schema } from '../model/schema';
import { BuiltinPlugin } from '../plugins/BuiltinPlugin';

/**
 * The plugin "highlight": keeps the active colour, switches the highlight tool
 * on and off through the tool mode, removes highlights, and registers the
 * `highlight` annotation when the schema has none.
 */
export class HighlightPlugin extends BuiltinPlugin {
  readonly name = 'highlight';
  readonly priority = 500;
  private color = 'yellow';

  onSchemaExtend(schema: Schema): void {
    if (schema.hasAnnotation('highlight')) return;
    schema.registerAnnotation({
      type: 'highlight',
      attrs: { color: { default: 'yellow' }, createdBy: {}, createdAt: {} },
      crossBlock: true,
    });
  }

  setColor(color: string): void {
    this.color = color;
  }

  getColor(): string {
    return this.color;
  }

  activateHighlightMode(): void {
    this.context?.setToolMode('highlight');
  }

  deactivateHighlightMode(): void {
    this.context?.setToolMode('default');
  }

  /** Dispatches `removeAnnotation` for the highlight; false when it does not apply. */
  removeHighlight(annotationId: string): boolean {
    return this.context?.dispatch({ type: 'removeAnnotation', params: { annotationId }, source: 'user' }) ?? false;
  }
}
