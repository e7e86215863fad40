import { useCallback } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { backendClient, QueryKeys, type BackendClient, type NoteRevision } from '../../api';
import { undoToasts } from '../../ui';
import { useNotesWorkspaceSelector } from '../workspace/controllerStore';

/** The toast after a revision was restored. */
export const RESTORED_MESSAGE = 'Версия восстановлена';

/**
 * What "Восстановить эту версию" does for the open note: its unsaved words
 * are saved first (so that the state the restore replaces is kept with them),
 * the revision becomes the note's next version, the note opens afresh, and
 * the toast's "Отменить" restores the replaced state the same way.
 */
export function useRevisionRestore(client: BackendClient = backendClient): (noteId: string, revision: NoteRevision) => Promise<void> {
  const queryClient = useQueryClient();
  const { isDirty, saveActiveNote, openNote, refreshNotes } = useNotesWorkspaceSelector((controller) => ({
    isDirty: controller.workspace.isDirty,
    saveActiveNote: controller.workspace.saveActiveNote,
    openNote: controller.workspace.openNote,
    refreshNotes: controller.workspace.refreshNotes,
  }));

  const restoreAndOpen = useCallback(
    async (noteId: string, revisionId: string) => {
      const current = await client.getNote(noteId);
      const restored = await client.restoreRevision(noteId, revisionId, current.version);
      await Promise.all([queryClient.invalidateQueries({ queryKey: QueryKeys.backend.notes.revisions(noteId) }), refreshNotes(), openNote(noteId)]);
      return restored;
    },
    [client, openNote, queryClient, refreshNotes],
  );

  return useCallback(
    async (noteId: string, revision: NoteRevision) => {
      if (isDirty) await saveActiveNote();
      const restored = await restoreAndOpen(noteId, revision.id);
      undoToasts.show(RESTORED_MESSAGE, 'Отменить', async () => {
        await restoreAndOpen(noteId, restored.replacedRevisionId);
      });
    },
    [isDirty, restoreAndOpen, saveActiveNote],
  );
}
