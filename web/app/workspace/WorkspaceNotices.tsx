import { useState } from 'react';
import { backendClient, buildNoteContent, displayTitle, titleForSave, UNTITLED_NOTE_TITLE, type ActiveNote } from '../../api';
import { useNotesWorkspaceSelector } from './controllerStore';
import { RESTORED_MESSAGE } from './notesSession';
import { draftKey } from './localDrafts';

/** The question before the stored version replaces this tab's words in a conflict. */
export const CONFLICT_RELOAD_QUESTION = 'Загрузить сохранённую версию? Текст этой вкладки сохранится в истории версий заметки.';

/** Keeps the tab's words beside the note's history (kind `conflict`) before the stored version is loaded. */
async function keepTabText(note: ActiveNote | null): Promise<void> {
  if (note === null || note.isNew) return;
  await backendClient.keepConflictRevision(note.id, {
    title: titleForSave(note.title, note.document),
    content: buildNoteContent(note.document, note.entities, note.mood ?? undefined),
  });
}

/**
 * Beside the open note: the version conflict with its two ways out (keep the
 * local text as a new note, or load the stored one, which first keeps the
 * tab's text in the note's history; a note moved to the trash elsewhere is
 * brought back from it first), a draft put back into the note as it opened
 * (with "Отменить"), and unsaved words of earlier visits that can be brought
 * back.
 */
export function WorkspaceNotices() {
  const [keepError, setKeepError] = useState<string | null>(null);
  const { conflict, note, drafts, restored, saveCopy, reload, restore, discard, undo } = useNotesWorkspaceSelector((controller) => ({
    conflict: controller.workspace.conflict,
    note: controller.workspace.activeNote,
    drafts: controller.workspace.restorableDrafts,
    restored: controller.workspace.restoredDraft,
    saveCopy: controller.handleSaveConflictAsCopy,
    reload: controller.workspace.reloadConflictedNote,
    restore: controller.handleRestoreDraft,
    discard: controller.workspace.discardDraft,
    undo: controller.workspace.undoRestore,
  }));
  if (conflict === null && drafts.length === 0 && restored === null) return null;
  const keepAndReload = async () => {
    if (!window.confirm(CONFLICT_RELOAD_QUESTION)) return;
    setKeepError(null);
    try {
      await keepTabText(note);
    } catch (failure) {
      setKeepError(`Не удалось сохранить текст вкладки в истории версий${failure instanceof Error && failure.message ? `: ${failure.message}` : ''}`);
      return;
    }
    await reload();
  };
  // Back from the trash first; then the tab's words are kept beside its history as above.
  const restoreAndReload = async () => {
    if (note === null) return;
    setKeepError(null);
    try {
      await backendClient.restoreFromTrash(note.id);
      await keepTabText(note);
    } catch (failure) {
      setKeepError(`Не удалось восстановить заметку из корзины${failure instanceof Error && failure.message ? `: ${failure.message}` : ''}`);
      return;
    }
    await reload();
  };
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-2 px-2 pt-2">
      {conflict !== null ? (
        <div role="alert" className="kov-notice kov-notice-warning flex flex-wrap items-center gap-2 rounded-2xl px-4 py-3 text-sm">
          <span className="min-w-0 flex-1">{keepError ?? conflict.message}</span>
          <button type="button" className="kov-notice-action" onClick={saveCopy}>
            Сохранить мою версию копией
          </button>
          {conflict.inTrash ? (
            <button type="button" className="kov-notice-action" onClick={() => void restoreAndReload()}>
              Восстановить из корзины
            </button>
          ) : (
            <button type="button" className="kov-notice-action" onClick={() => void keepAndReload()}>
              Загрузить сохранённую
            </button>
          )}
        </div>
      ) : null}
      {restored !== null ? (
        <div role="status" className="kov-notice flex flex-wrap items-center gap-2 rounded-2xl px-4 py-3 text-sm">
          <span className="min-w-0 flex-1">{RESTORED_MESSAGE}</span>
          <button type="button" className="kov-notice-action" onClick={undo}>
            Отменить
          </button>
        </div>
      ) : null}
      {drafts.map((draft) => (
        <div key={draftKey(draft)} role="status" className="kov-notice flex flex-wrap items-center gap-2 rounded-2xl px-4 py-3 text-sm">
          <span className="min-w-0 flex-1 truncate">
            Несохранённый текст: «{displayTitle(draft.title, draft.document) || UNTITLED_NOTE_TITLE}»
          </span>
          <button type="button" className="kov-notice-action" onClick={() => void restore(draftKey(draft))}>
            Восстановить несохранённый текст
          </button>
          <button type="button" className="kov-notice-action kov-notice-quiet" onClick={() => discard(draftKey(draft))}>
            Отбросить
          </button>
        </div>
      ))}
    </div>
  );
}
