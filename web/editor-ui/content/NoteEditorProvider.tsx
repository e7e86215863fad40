import { startTransition, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { defaultEditorPlugins, type NoteDocument, type NoteLinkPlugin } from '../../core';
import { KovEditorRoot, useBindingValue, useKovEditor } from '../context';
import type { NoteResolver } from './types';

export interface NoteEditorProviderProps {
  readonly children?: ReactNode;
  readonly initialDoc?: NoteDocument;
  readonly onDocumentChange?: (doc: NoteDocument) => void;
  readonly noteSearch?: NoteResolver;
  readonly onNoteNavigate?: (noteId: string) => void;
}

/**
 * Reports each new document (and the first, after mount) in a low-priority
 * update; the last one is reported at once when the editor goes, so a key
 * typed just before never stays behind unreported.
 */
function DocumentChangeReporter({ onDocumentChange }: { readonly onDocumentChange?: (doc: NoteDocument) => void }) {
  const { state } = useKovEditor();
  const doc = useBindingValue(state, (s) => s.doc);
  const callback = useRef(onDocumentChange);
  callback.current = onDocumentChange;
  const reported = useRef<NoteDocument | null>(null);
  const latest = useRef(doc);
  latest.current = doc;
  useEffect(() => {
    const report = callback.current;
    if (!report || reported.current === doc) return;
    reported.current = doc;
    startTransition(() => report(doc));
  }, [doc]);
  const { editor } = state;
  // A layout effect: its clean-up runs as the editor leaves the page, before anything typed afterwards.
  useLayoutEffect(
    () => () => {
      const last = editor.doc ?? latest.current;
      if (callback.current && reported.current !== last) {
        reported.current = last;
        callback.current(last);
      }
    },
    [editor],
  );
  return null;
}

/** Installs the note search and navigation on the editor's "note-link" plugin, when it has one. */
function NoteLinkBinding({ noteSearch, onNoteNavigate }: Pick<NoteEditorProviderProps, 'noteSearch' | 'onNoteNavigate'>) {
  const { state } = useKovEditor();
  const { editor } = state;
  useEffect(() => {
    const plugin = editor.getPlugin('note-link') as NoteLinkPlugin | undefined;
    if (!plugin) return;
    plugin.setResolver((query) => (noteSearch ? noteSearch(query) : []));
    plugin.setOnNavigate((noteId) => onNoteNavigate?.(noteId));
  }, [editor, noteSearch, onNoteNavigate]);
  return null;
}

/**
 * The editor root of one open note: the default plugins (made once per
 * mount), the note's document, document reports that never hold up typing,
 * and the note search and navigation bound to the "note-link" plugin.
 */
export function NoteEditorProvider({ children, initialDoc, onDocumentChange, noteSearch, onNoteNavigate }: NoteEditorProviderProps) {
  const [plugins] = useState(defaultEditorPlugins);
  return (
    <KovEditorRoot plugins={plugins} initialDoc={initialDoc}>
      <DocumentChangeReporter onDocumentChange={onDocumentChange} />
      <NoteLinkBinding noteSearch={noteSearch} onNoteNavigate={onNoteNavigate} />
      {children}
    </KovEditorRoot>
  );
}
