export { NotesList, draftMatchesSearch, SENTINEL_MARGIN_PX, type NotesListProps } from './NotesList';
export { NotesPanel } from './NotesPanel';
export { NoteCard, shownTitle, type NoteCardProps } from './NoteCard';
export { DraftNoteCard, type DraftNoteCardProps } from './DraftNoteCard';
export { SwipeToDelete, type SwipeToDeleteProps } from './SwipeToDelete';
export { NotesServerError, type NotesServerErrorProps } from './NotesServerError';
export { TitleInput, type TitleInputProps } from './TitleInput';
export { groupTimeline, groupSummary, cardTime, dayTitle, weekRange, monthTitle, GROUP_MODES, type GroupMode, type TimelineGroup } from './timeline';
export { SWIPE_REVEAL_PX, SWIPE_OPEN_MIN_PX, SWIPE_START_PX, SWIPE_DOMINANCE, swipeBegins, swipeOffset, swipeStaysOpen } from './swipe';
