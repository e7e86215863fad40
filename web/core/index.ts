// The editor engine's public names.

export * from './model';
export * from './steps';
export * from './editor';
export * from './commands';
export * from './collapse';
export * from './plugins';
export * from './text';
export { blockIndent, isListRow, isOrderedItem, listNumbers, maxIndent } from './lists/listRules';
export { ListsPlugin } from './lists/ListsPlugin';
export * from './clipboard';
export { CodeBlockPlugin } from './code/CodeBlockPlugin';
export { MarkdownShortcutsPlugin } from './shortcuts/MarkdownShortcutsPlugin';
export { inlineShortcut, shortcutOnEnter, shortcutOnSpace } from './shortcuts/shortcutRules';
export type { BlockShape, InlineShortcut } from './shortcuts/shortcutRules';

// Document view, input handling and the highlight tool.
export { DocumentView } from './view/DocumentView';
export { renderBlockContent } from './view/renderBlockContent';
export { IMAGE_FRAME_CLASS, renderImageBlock } from './view/imageBlock';
export { renderSegment } from './view/renderSegment';
export { blockSegments, highlightRanges, entityRanges } from './view/segments';
export type { EntityLinkRange, HighlightRange, InlineSegment } from './view/segments';
export { blockClassName, blockDisplayState, blockElementTag, headingLevel } from './view/blockElement';
export type { BlockDisplayState } from './view/blockElement';
export { domPointFromPosition, positionFromDomPoint, positionFromPoint } from './view/positionMapping';
export type { DomPoint } from './view/positionMapping';
export { SelectionSync } from './view/SelectionSync';
export { handleEditableClick } from './view/editableClicks';
export type { EditableClickContext } from './view/editableClicks';
export { mountEditorView } from './view/mountEditorView';
export type { EditorViewOptions, MountedEditorView } from './view/mountEditorView';
export { InputHandler, markShortcutKeys } from './input/InputHandler';
export type { InputEditor, InputHandlerOptions } from './input/InputHandler';
export { NoteLinkTrigger } from './input/NoteLinkTrigger';
export type { NoteCreator, NoteLinkTriggerState } from './input/NoteLinkTrigger';
export { shouldInsertPeriod } from './input/shouldInsertPeriod';
export { GestureEngine } from './highlight/GestureEngine';
export type {
  GestureCommitHandler,
  GestureKind,
  GesturePreview,
  GestureState,
  HitTestProvider,
  HitTestResult,
  ViewportPoint,
} from './highlight/GestureEngine';
export { highlightCommands, highlightDraw, highlightErase } from './highlight/highlightCommands';
export { HighlightPlugin } from './highlight/HighlightPlugin';
export { HighlightPreviewOverlay } from './highlight/HighlightPreviewOverlay';
export { attachHighlightPointer } from './highlight/highlightPointer';
export { editableHitTest } from './highlight/hitTest';
export { highlightFillSoft, highlightFillStrong } from './highlight/colors';
