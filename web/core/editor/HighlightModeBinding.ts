import type { DocRange } from '../model/types';
import type { Editor } from './Editor';
import { ListenerSet } from './listeners';

/** The highlight tool's on/off state and colour for one Editor, with the highlight actions. */
export class HighlightModeBinding {
  private on = false;
  private currentColor = 'yellow';
  private readonly listeners = new ListenerSet();

  constructor(private readonly editor: Editor) {}

  get active(): boolean {
    return this.on;
  }

  get color(): string {
    return this.currentColor;
  }

  subscribe(listener: () => void): () => void {
    return this.listeners.subscribe(listener);
  }

  /** Turns the tool on or off: the Editor's tool mode becomes "highlight" or "default". */
  setActive(on: boolean): void {
    this.on = on;
    this.editor.setToolMode(on ? 'highlight' : 'default');
    this.listeners.notify();
  }

  /** Chooses a colour (or "eraser") for the binding and the Editor's strokes. */
  setColor(name: string): void {
    this.currentColor = name;
    this.editor.setHighlightColor(name);
    this.listeners.notify();
  }

  /** Highlights the range with the given or current colour; nothing while that is "eraser". */
  addHighlight(range: DocRange, color?: string): boolean {
    const chosen = color ?? this.currentColor;
    if (chosen === 'eraser') return false;
    return this.editor.dispatch({
      type: 'addAnnotation',
      params: { annotationType: 'highlight', range, attributes: { color: chosen } },
      source: 'user',
    });
  }

  /** Erases the highlighted parts inside the range. */
  eraseHighlight(range: DocRange): boolean {
    return this.editor.dispatch({ type: 'gesture:highlightErase', params: { range, attributes: {} }, source: 'user' });
  }

  removeHighlight(annotationId: string): boolean {
    return this.editor.dispatch({ type: 'removeAnnotation', params: { annotationId }, source: 'user' });
  }
}
