import { displayTitle, UNTITLED_NOTE_TITLE } from '../../api';
import { useNotesWorkspaceSelector } from './controllerStore';
import { draftKey } from './localDrafts';

/**
 * Beside the open note: the version conflict with its two ways out (keep the
 * local text as a new note, or load the stored one), and unsaved words of
 * earlier visits that can be brought back.
 */
export function WorkspaceNotices() {
  const { conflict, drafts, saveCopy, reload, restore, discard } = useNotesWorkspaceSelector((controller) => ({
    conflict: controller.workspace.conflict,
    drafts: controller.workspace.restorableDrafts,
    saveCopy: controller.handleSaveConflictAsCopy,
    reload: controller.workspace.reloadConflictedNote,
    restore: controller.handleRestoreDraft,
    discard: controller.workspace.discardDraft,
  }));
  if (conflict === null && drafts.length === 0) return null;
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-2 px-2 pt-2">
      {conflict !== null ? (
        <div role="alert" className="kov-notice kov-notice-warning flex flex-wrap items-center gap-2 rounded-2xl px-4 py-3 text-sm">
          <span className="min-w-0 flex-1">{conflict.message}</span>
          <button type="button" className="kov-notice-action" onClick={saveCopy}>
            Сохранить мою версию копией
          </button>
          <button type="button" className="kov-notice-action" onClick={() => void reload()}>
            Загрузить сохранённую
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
