export { TrashPanel, DELETE_FOREVER_QUESTION, EMPTY_TRASH_QUESTION, type TrashPanelProps } from './TrashPanel';
export { deletedLabel } from './trashDates';
