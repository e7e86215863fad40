export { cx } from './classNames';
export { userInitials, type NamedUser } from './userInitials';
export { keyboardInset, useKeyboardInset } from './keyboardInset';
export { LoadingOrbit, type LoadingOrbitProps, type LoadingOrbitSize } from './LoadingOrbit';
export { Skeleton } from './Skeleton';
export { Badge, type BadgeProps, type BadgeVariant } from './Badge';
export { BrandMark, BrandLockup, type BrandMarkProps, type BrandLockupProps } from './BrandMark';
export {
  ModalSheet,
  TOUCH_BACKDROP_STYLE,
  DESKTOP_BACKDROP_STYLE,
  type ModalSheetProps,
} from './ModalSheet';
export {
  SheetDragTracker,
  SHEET_CLOSE_DISTANCE,
  SHEET_FLICK_DISTANCE,
  SHEET_FLICK_VELOCITY,
  SHEET_SNAP_MS,
} from './sheetDrag';
export { UndoToasts, undoToasts, undoToastTransition, NO_UNDO_TOAST, UNDO_TOAST_MS, type UndoToast, type UndoToastState, type UndoToastEvent } from './undoToasts';
export { UndoToastView } from './UndoToastView';
export { MarkedText, markedPieces, type TextMark } from './MarkedText';
export { useRetryOnce } from './useRetryOnce';
