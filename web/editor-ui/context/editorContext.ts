import { createContext, useContext, useSyncExternalStore } from 'react';
import type { EditorStateBinding, HighlightModeBinding } from '../../core';

/** The editor of one mounted note as its views reach it. */
export interface KovEditorContextValue {
  readonly state: EditorStateBinding;
  readonly highlight: HighlightModeBinding;
}

/** Provided by KovEditorRoot; null outside one. */
export const KovEditorContext = createContext<KovEditorContextValue | null>(null);

const OUTSIDE_ROOT_MESSAGE = 'useKovEditor must be used inside <KovEditorRoot>';

/** The editor context; throws when no KovEditorRoot is above the caller. */
export function useKovEditor(): KovEditorContextValue {
  const value = useContext(KovEditorContext);
  if (!value) throw new Error(OUTSIDE_ROOT_MESSAGE);
  return value;
}

interface Subscribable {
  subscribe(listener: () => void): () => void;
}

/**
 * Re-reads `read(source)` after each announcement of the source and re-renders
 * the caller only when the value read changes (by `Object.is`). `read` must
 * return the same value for the same state of the source.
 */
export function useBindingValue<S extends Subscribable, T>(source: S, read: (source: S) => T): T {
  return useSyncExternalStore(
    (listener) => source.subscribe(listener),
    () => read(source),
  );
}

/**
 * The selection by value: the page reports the caret again after every
 * keystroke, and an equal selection re-renders nothing.
 */
function selectionKey({ selection: { anchor, head, isCollapsed } }: EditorStateBinding): string {
  return `${anchor.blockId}:${anchor.offset}/${head.blockId}:${head.offset}/${isCollapsed}`;
}

/**
 * The editor state binding; the caller re-renders when the document, the
 * selection (by value), the undo/redo availability or the stored marks change.
 */
export function useEditorState(): EditorStateBinding {
  const { state } = useKovEditor();
  useBindingValue(state, (s) => s.doc);
  useBindingValue(state, selectionKey);
  useBindingValue(state, (s) => s.canUndo);
  useBindingValue(state, (s) => s.canRedo);
  useBindingValue(state, (s) => s.storedMarksAPI.storedMarks);
  return state;
}

/** The highlight-mode binding; the caller re-renders when the mode or the colour changes. */
export function useHighlightTool(): HighlightModeBinding {
  const { highlight } = useKovEditor();
  useBindingValue(highlight, (h) => h.active);
  useBindingValue(highlight, (h) => h.color);
  return highlight;
}
