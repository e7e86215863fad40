export { NoteEditorProvider, type NoteEditorProviderProps } from './NoteEditorProvider';
export { EditorContent, type EditorContentProps } from './EditorContent';
export { NotePreviewCard, type NotePreviewCardProps } from './NotePreviewCard';
export { NoteLinkSuggestions, type NoteLinkSuggestionsProps } from './NoteLinkSuggestions';
export { useNoteLinkHover, type NoteHoverCard } from './useNoteLinkHover';
export { placeFloatingCard, cardOffsetUnder, fitCardOffset, type CardOffset, type Rect } from './placeFloatingCard';
export type { NotePreview, NotePreviewResolver, NoteResolver, NoteSearchResult } from './types';
