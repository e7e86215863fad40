import { memo, type ReactNode } from 'react';
import type { NoteDocument } from '../../core';
import { NoteEditorProvider } from '../content';
import { EditorShell, type EditorShellProps } from './EditorShell';

export interface NoteEditorProps extends EditorShellProps {
  readonly initialDoc?: NoteDocument;
  readonly onDocumentChange?: (doc: NoteDocument) => void;
  /** Content shown above the shell, in the same column. */
  readonly chromeSlot?: ReactNode;
}

/**
 * The editor of one open note: its editor root (built once, from the note's
 * document) around the shell, with the chrome slot above the shell. Mount it
 * under a key of the note's editor instance: nothing else rebuilds it, and
 * it skips re-rendering while its props keep their identity.
 */
export const NoteEditor = memo(function NoteEditor({ initialDoc, onDocumentChange, chromeSlot, ...shell }: NoteEditorProps) {
  return (
    <NoteEditorProvider initialDoc={initialDoc} onDocumentChange={onDocumentChange} noteSearch={shell.noteSearch} onNoteNavigate={shell.onNoteNavigate}>
      <div className="kov-note-editor flex min-h-0 w-full flex-1 flex-col">
        {chromeSlot}
        <EditorShell {...shell} />
      </div>
    </NoteEditorProvider>
  );
});
