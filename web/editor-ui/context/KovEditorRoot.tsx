import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { EditorStateBinding, HighlightModeBinding, type EditorPlugin, type NoteDocument } from '../../core';
import { KovEditorContext, type KovEditorContextValue } from './editorContext';

export interface KovEditorRootProps {
  readonly plugins?: EditorPlugin[];
  readonly initialDoc?: NoteDocument;
  readonly children?: ReactNode;
}

/**
 * Owns the Editor of one mounted note: builds it once from the first
 * `plugins` and `initialDoc` (later values never reach it), publishes its
 * state and highlight bindings, and destroys it when the root really unmounts.
 * A cleanup that React replays and follows at once with a new setup (strict
 * mode) leaves the editor alive.
 */
export function KovEditorRoot({ plugins, initialDoc, children }: KovEditorRootProps) {
  const [state] = useState(() => new EditorStateBinding({ initialDoc, plugins }));
  const [highlight] = useState(() => new HighlightModeBinding(state.editor));
  const value = useMemo<KovEditorContextValue>(() => ({ state, highlight }), [state, highlight]);
  const mounted = useRef(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      queueMicrotask(() => {
        if (!mounted.current) state.destroy();
      });
    };
  }, [state]);

  return <KovEditorContext.Provider value={value}>{children}</KovEditorContext.Provider>;
}
