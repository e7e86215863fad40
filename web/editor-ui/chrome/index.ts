export type { EditorEntityBinding, EditorMoodBinding, DockVariant } from './bindings';
export {
  EditorChromePartsContext,
  useEditorChromeParts,
  type EditorChromeParts,
  type DockMoodControlProps,
  type AttachEntityPickerProps,
} from './chromeParts';
export {
  clampWorkAreaWidth,
  draggedWidth,
  keyedWidth,
  usableWidth,
  MIN_WORK_AREA_WIDTH,
  WIDTH_KEY_STEP,
  DRAG_TRAVEL_FACTOR,
  type ResizeSide,
} from './workAreaWidth';
export { useWorkAreaResize, type WorkAreaResize, type WorkAreaResizeOptions } from './useWorkAreaResize';
export { WidthResizeHandle, type WidthResizeHandleProps } from './WidthResizeHandle';
export { useEditorWidthSetting, storedEditorWidth, type EditorWidthSetting } from './useEditorWidthSetting';
export { SaveStatusDot, saveStatusOf, type SaveStatus, type SaveStatusDotProps } from './SaveStatusDot';
export { DockButton, dockGlyphSize, type DockButtonProps } from './DockButton';
export { EditorDockControls, type EditorDockControlsProps } from './EditorDockControls';
export { TouchDock, type TouchDockProps } from './TouchDock';
export { useEntityAttach, type EntityAttach } from './useEntityAttach';
export { EditorWorkArea, workAreaTrackAttributes, type EditorWorkAreaProps } from './EditorWorkArea';
export { EditorShell, type EditorShellProps } from './EditorShell';
export { NoteEditor, type NoteEditorProps } from './NoteEditor';
export { EditorSkeleton, type EditorSkeletonProps } from './EditorSkeleton';
