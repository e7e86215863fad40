export { HistoryPanel, type HistoryPanelProps } from './HistoryPanel';
export { revisionDays, revisionKindLabel, wordChange, dayLabel, type RevisionDay, type RevisionLine } from './revisionList';
export { diffWords, diffTokens, LINE_BREAK, type DiffPiece } from './wordDiff';
export { documentText } from './revisionText';
export { historyPanelTransition, HISTORY_PANEL_START, type HistoryPanelState, type HistoryPanelEvent } from './historyPanelState';
