import { BuiltinPlugin } from './BuiltinPlugin';
import type { DispatchFn, EditorInputEvent } from '../editor/types';

/** Ctrl/Cmd+Z undoes, Ctrl/Cmd+Shift+Z and Ctrl+Y redo, before the input handler's own shortcuts. */
export class UndoRedoPlugin extends BuiltinPlugin {
  readonly name = 'undo-redo';
  readonly priority = 10;

  onInputEvent(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent | undefined {
    if (event.type !== 'keydown' || !event.data) return undefined;
    const { key, metaKey, ctrlKey, shiftKey } = event.data;
    if (!(metaKey || ctrlKey) || typeof key !== 'string') return undefined;
    const lower = key.toLowerCase();
    if (lower === 'y' && ctrlKey && !metaKey && !shiftKey) {
      dispatch({ type: 'redo', params: {}, source: 'user' });
      return { ...event, consumed: true };
    }
    if (lower !== 'z') return undefined;
    dispatch({ type: shiftKey ? 'redo' : 'undo', params: {}, source: 'user' });
    return { ...event, consumed: true };
  }
}
