export {
  ChromeContext,
  ChromeProvider,
  useChrome,
  type ChromeContextValue,
  type ChromeMode,
  type ChromeProviderProps,
  type Runtime,
} from './chrome';
export { detectTouchLayout, useTouchLayout } from './touchLayout';
export { KovEditorRoot, type KovEditorRootProps } from './KovEditorRoot';
export {
  KovEditorContext,
  useKovEditor,
  useEditorState,
  useHighlightTool,
  useBindingValue,
  type KovEditorContextValue,
} from './editorContext';
export { EditorTextsProvider, englishEditorTexts, useEditorTexts, type EditorTexts } from './texts';
