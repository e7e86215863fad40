import { BuiltinPlugin } from './BuiltinPlugin';
import type { DispatchFn, EditorInputEvent } from '../editor/types';

/** Ctrl/Cmd+Z undoes and Ctrl/Cmd+Shift+Z redoes, before the input handler's own shortcuts. */
export class UndoRedoPlugin extends BuiltinPlugin {
  readonly name = 'undo-redo';
  readonly priority = 10;

  onInputEvent(event: EditorInputEvent, dispatch: DispatchFn): EditorInputEvent | undefined {
    if (event.type !== 'keydown' || !event.data) return undefined;
    const { key, metaKey, ctrlKey, shiftKey } = event.data;
    if (!(metaKey || ctrlKey) || typeof key !== 'string' || key.toLowerCase() !== 'z') return undefined;
    dispatch({ type: shiftKey ? 'redo' : 'undo', params: {}, source: 'user' });
    return { ...event, consumed: true };
  }
}
