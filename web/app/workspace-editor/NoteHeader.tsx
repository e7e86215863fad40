import { memo, type ReactNode } from 'react';
import { SaveStatusDot } from '../../editor-ui/chrome';
import { cx } from '../shared';
import { useNotesWorkspaceSelector } from '../workspace/controllerStore';
import { EntryDateControl } from './EntryDateControl';
import { OFFLINE_SAVE_TEXT, saveStatusLine } from './saveStatusLine';

export interface NoteHeaderProps {
  readonly immersiveChrome: boolean;
  /** The header sits at the top of the work area rather than above the editor. */
  readonly inSurface?: boolean;
  readonly onOpenEntities: () => void;
  readonly onOpenMetadata: () => void;
  readonly onOpenHistory: () => void;
  readonly editorControlsSlot?: ReactNode;
  readonly aiActionSlot?: ReactNode;
}

function Glyph({ d }: { readonly d: string }) {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d={d} />
    </svg>
  );
}

const LINES = 'M4 7h16M4 12h16M4 17h16';
const DOTS = 'M5 12h.01M12 12h.01M19 12h.01';
const CLOCK = 'M12 7v5l3 2M3.5 12a8.5 8.5 0 1 0 2.5-6M3 3v4h4';
const TAG = 'M20.6 13.4 13.4 20.6a2 2 0 0 1-2.8 0L3 13V3h10l7.6 7.6a2 2 0 0 1 0 2.8zM7.5 7.5h.01';

function HeaderButton({ label, d, onClick }: { readonly label: string; readonly d: string; readonly onClick: () => void }) {
  return (
    <button type="button" aria-label={label} title={label} className="kov-header-button" onMouseDown={(event) => event.preventDefault()} onClick={onClick}>
      <Glyph d={d} />
    </button>
  );
}

/**
 * The open note's header: the notes list, the note's details, its
 * entities, (once it is stored) its history and its entry date on the left;
 * the editor controls, the AI action, what is happening to the words
 * ("Сохраняем…", "Сохранено", no server) and the save dot on the right.
 * Nothing without an open note.
 */
export const NoteHeader = memo(function NoteHeader({
  immersiveChrome,
  inSurface = false,
  onOpenEntities,
  onOpenMetadata,
  onOpenHistory,
  editorControlsSlot,
  aiActionSlot,
}: NoteHeaderProps) {
  const state = useNotesWorkspaceSelector((controller) => ({
    hasNote: controller.workspace.activeNote !== null,
    stored: controller.workspace.activeNote?.isNew === false,
    openNotesPanel: controller.openNotesPanel,
    authenticated: controller.authenticated,
    touchLayout: controller.touchLayout,
    dirty: controller.workspace.isDirty,
    error: controller.workspace.error,
    line: saveStatusLine({
      dirty: controller.workspace.isDirty,
      saving: controller.workspace.saving,
      trouble: controller.workspace.saveTrouble,
      everSaved: controller.workspace.lastSavedAt !== null,
    }),
    entryDate: controller.workspace.activeNote?.entryDate ?? (controller.workspace.activeNote?.isNew ? undefined : controller.workspace.activeNote?.updatedAt),
    setEntryDate: controller.workspace.setEntryDate,
  }));
  if (!state.hasNote) return null;
  const placement = inSurface ? 'surface' : 'outside';
  return (
    <div
      className={cx('kov-note-header', `kov-note-header-${placement}`, state.touchLayout && 'kov-note-header-touch', immersiveChrome && 'kov-note-header-immersive')}
      data-header-placement={placement}
    >
      <HeaderButton label="Список заметок" d={LINES} onClick={state.openNotesPanel} />
      <HeaderButton label="Детали заметки" d={DOTS} onClick={onOpenMetadata} />
      <HeaderButton label="Сущности заметки" d={TAG} onClick={onOpenEntities} />
      {state.stored ? <HeaderButton label="История версий" d={CLOCK} onClick={onOpenHistory} /> : null}
      <EntryDateControl entryDate={state.entryDate} onChange={state.setEntryDate} />
      <div className="kov-note-header-end">
        {editorControlsSlot}
        {aiActionSlot}
        {state.line !== null ? (
          <span className="kov-save-status" data-save-line={state.line === OFFLINE_SAVE_TEXT ? 'offline' : undefined}>
            {state.line}
          </span>
        ) : null}
        <SaveStatusDot authenticated={state.authenticated} dirty={state.dirty} error={state.line === OFFLINE_SAVE_TEXT ? OFFLINE_SAVE_TEXT : state.error} />
      </div>
    </div>
  );
});
