export { WorkspaceEditorView, editorLayout, type EditorLayout } from './WorkspaceEditorView';
export { WorkspaceEditorSkeleton } from './WorkspaceEditorSkeleton';
export { NoteHeader, type NoteHeaderProps } from './NoteHeader';
export { resolveNotePreview, type NotePreviewSources } from './notePreview';
export { workspaceChromeParts } from './chromeParts';
