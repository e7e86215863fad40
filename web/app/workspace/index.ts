export { WorkspaceView } from './WorkspaceView';
export { useNotesWorkspace, AUTOSAVE_DELAY_MS, CONFLICT_MESSAGE, LEAVE_FLUSH_LIMIT_MS } from './useNotesWorkspace';
export type { NotesWorkspace, NotesWorkspaceOptions, OpenResult, SaveConflict } from './useNotesWorkspace';
export {
  useWorkspaceController,
  TRASHED_MESSAGE,
  notesWithEntity,
  DRAWER_REFRESH_INTERVAL_MS,
  type NotesWorkspaceController,
  type DrawerView,
  type EditorEntityBinding,
  type EditorMoodBinding,
  type EditorFocusPreference,
} from './controller';
export { NotesWorkspaceControllerProvider, useNotesWorkspaceController, useNotesWorkspaceSelector } from './controllerStore';
export { InterfaceSettingsMenu, type InterfaceSettingsMenuProps } from './InterfaceSettingsMenu';
export { InterfaceFlagList, type InterfaceFlagListProps } from './InterfaceFlagList';
export { useInterfaceFlags, useInterfaceFlag, FLAGS_SAVE_ERROR, type InterfaceFlags, type InterfaceFlag } from './useInterfaceFlags';
export { INTERFACE_FLAGS, readInterfaceFlags, interfaceFlagDefaults, buildFlagSetting, type InterfaceFlagName, type InterfaceFlagValues } from './interfaceFlags';
export { type NoteListItem, mergeSavedEntry, listItemFromSave, loadedEntries } from './notesListCache';
export { noteSnapshot, storedSnapshot, hasNoteContent } from './noteSnapshot';
export { chooseAutoOpen, type AutoOpenAction } from './autoOpen';
export { overlayActiveNote, draftNoteOf, searchNoteHits, type DraftNote, type NoteSearchHit } from './shownNotes';
export { NOTE_ID_PARAM, noteIdFromAddress, addressWithNoteId, addressAction, noteAddressDecision } from './noteRouting';
export { NoteSaveQueue, isVersionConflict, type SaveRequest, type SaveOutcome } from './saveQueue';
export { LocalDraftStore, localDrafts, localDraftsKey, draftKey, mergeDraft, type LocalDraft } from './localDrafts';
export { NotesSession, notesSessionFor, DRAFT_INTERVAL_MS, RESTORED_MESSAGE, type NotesSessionView, type RestoredNotice } from './notesSession';
export { openNoteTransition, leavePlan, openedNote, isOpenDirty, type OpenNoteState, type OpenNoteEvent, type LeaveReason, type LeavePlan } from './openNote';
export { EdgeSwipeTracker, EDGE_SWIPE_ZONE_PX, EDGE_SWIPE_MIN_TRAVEL_PX, EDGE_SWIPE_DOMINANCE, EDGE_SWIPE_CANCEL_PX } from './edgeSwipe';
export { isSaveShortcut } from './workspaceHooks';
export { mainPane, type MainPane } from './WorkspaceMain';
