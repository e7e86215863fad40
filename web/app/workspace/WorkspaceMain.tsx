import { memo } from 'react';
import { NotesServerError } from '../notes-list/NotesServerError';
import { useNotesWorkspaceSelector } from './controllerStore';
import { ServerUnreachable } from './ServerUnreachable';
import { StorageCard } from './StorageCard';
import { WorkspaceNotices } from './WorkspaceNotices';
import { WorkspaceEditorSkeleton, WorkspaceEditorView } from '../workspace-editor';

/** Which pane the main area shows, by the first rule that applies. */
export type MainPane = 'skeleton' | 'server-error' | 'unreachable' | 'editor' | 'storage-card';

/** The main area's pane from the connection, the server error and the open and loading notes. */
export function mainPane(facts: {
  status: string;
  serverError: boolean;
  activeNoteId: string | null;
  loadingNoteId: string | null;
}): MainPane {
  if (facts.status === 'checking') return 'skeleton';
  if (facts.serverError && (facts.activeNoteId === null || facts.status === 'server-error')) return 'server-error';
  if (facts.status === 'unreachable') return 'unreachable';
  if (facts.status === 'connected') {
    const otherLoading = facts.loadingNoteId !== null && facts.loadingNoteId !== facts.activeNoteId;
    return otherLoading || facts.activeNoteId === null ? 'skeleton' : 'editor';
  }
  return 'storage-card';
}

/** The workspace's main area: the editor, a skeleton, the server-error screen or the storage card. */
export const WorkspaceMain = memo(function WorkspaceMain() {
  const state = useNotesWorkspaceSelector((controller) => ({
    pane: mainPane({
      status: controller.workspace.session.status,
      serverError: controller.workspace.serverError !== null,
      activeNoteId: controller.workspace.activeNote?.id ?? null,
      loadingNoteId: controller.workspace.loadingNoteId,
    }),
    serverError: controller.workspace.serverError,
    storageMode: controller.storageMode,
    touchLayout: controller.touchLayout,
    retry: controller.handleRetryServerError,
    connect: controller.handleConnect,
    connected: controller.workspace.session.status === 'connected',
  }));
  return (
    <main className="kov-workspace-main flex min-h-0 flex-1 flex-col" data-workspace-pane={state.pane}>
      {state.connected ? <WorkspaceNotices /> : null}
      {state.pane === 'skeleton' ? <WorkspaceEditorSkeleton /> : null}
      {state.pane === 'server-error' && state.serverError !== null ? (
        <NotesServerError error={state.serverError} touchLayout={state.touchLayout} immersiveChrome onRetry={state.retry} />
      ) : null}
      {state.pane === 'unreachable' ? <ServerUnreachable onRetry={state.retry} /> : null}
      {state.pane === 'editor' ? <WorkspaceEditorView /> : null}
      {state.pane === 'storage-card' ? <StorageCard storageMode={state.storageMode} onConnect={state.connect} /> : null}
    </main>
  );
});
