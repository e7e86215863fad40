export { AiClient, DEFAULT_SIMILAR_LIMIT } from './AiClient';
export { AiClientProvider, useAiClient } from './aiClientContext';
export type {
  AnalyzeNoteRequest,
  FindSimilarOptions,
  ModelMeta,
  NoteAnalysis,
  NoteAnalysisInput,
  NoteAnalysisResult,
  SimilarNoteMatch,
  SuggestedEntity,
} from './types';
export { parseNoteAnalysis } from './parseNoteAnalysis';
export {
  buildAnalyzeRequest,
  findRelatedNotes,
  runNoteAnalysis,
  MIN_ANALYSIS_TEXT,
  RELATED_KEEP,
  RELATED_REQUEST_LIMIT,
  type RelatedNotesInput,
} from './runNoteAnalysis';
export { describeAiError, AI_FAILURE_FALLBACK } from './describeAiError';
export { collectLinkedNotes, linkedNoteEntityIds } from './linkedNotes';
export { suggestedEntityKey, visibleSuggestedEntities } from './suggestedEntities';
export { modelMetaLabel } from './modelMetaLabel';
export {
  countWords,
  documentCharacterCount,
  documentWordCount,
  formatDuration,
  readingSeconds,
  sessionSeconds,
  READING_WORDS_PER_MINUTE,
} from './noteStats';
export { formatNoteDate } from './noteDate';
export { noteLinkInput, type AddEntityLink, type NoteEntityLinkInput } from './noteLink';
export { similarityPercent } from './similarityPercent';
export { pluralRu } from '../records';
export { useNoteAi, type NoteAi, type NoteAiOptions } from './useNoteAi';
export { NoteDetailsPanel, type NoteDetailsPanelProps } from './NoteDetailsPanel';
export { AiInsightsCard, type AiInsightsCardProps } from './AiInsightsCard';
export {
  NoteLinkSuggester,
  MIN_SUGGESTION_TEXT,
  SUGGESTION_CACHE_MS,
  SUGGESTION_FRESH_MS,
  SUGGESTION_LIMIT,
  SUGGESTION_PAUSE_MS,
  type NoteLinkSuggesterInput,
  type NoteLinkSuggestion,
} from './NoteLinkSuggester';
export { NoteLinkSuggestionPopup, suggestionPopupPosition, type NoteLinkSuggestionPopupProps } from './NoteLinkSuggestionPopup';
export { findSuggestionAnchor, type AnchorRect } from './suggestionAnchor';
export {
  shouldRequerySimilar,
  suggestionKey,
  suggestionText,
  REQUERY_APPEND_CHARACTERS,
  REQUERY_APPEND_WORDS,
  REQUERY_EDIT_CHARACTERS,
  REQUERY_EDIT_WORDS,
} from './suggestionText';
