import { useState, type ReactNode } from 'react';
import type { MoodEntry } from '../records';
import { MoodButton, moodButtonLabel } from './MoodButton';
import { MoodTracker } from './MoodTracker';

/** What a custom trigger of the mood picker receives. */
export interface MoodTriggerProps {
  mood: MoodEntry | null;
  label: string;
  onOpen: () => void;
}

export interface MoodPickerProps {
  readonly noteId: string | null;
  readonly mood: MoodEntry | null;
  readonly onSetMood: (mood: MoodEntry | null) => void;
  readonly touchLayout?: boolean;
  readonly disabled?: boolean;
  /** Draws another trigger in place of `MoodButton`. */
  readonly renderTrigger?: (props: MoodTriggerProps) => ReactNode;
}

/**
 * The mood trigger with the tracker it owns. The tracker saves through
 * `onSetMood` and closes, without saving, whenever `noteId` changes.
 */
export function MoodPicker({ noteId, mood, onSetMood, touchLayout = false, disabled = false, renderTrigger }: MoodPickerProps) {
  const [open, setOpen] = useState(false);
  const [openNoteId, setOpenNoteId] = useState(noteId);
  if (openNoteId !== noteId) {
    setOpenNoteId(noteId);
    setOpen(false);
  }
  const onOpen = () => setOpen(true);
  const onClose = () => setOpen(false);
  return (
    <>
      {renderTrigger ? renderTrigger({ mood, label: moodButtonLabel(mood), onOpen }) : <MoodButton mood={mood} onOpen={onOpen} disabled={disabled} />}
      {open && <MoodTracker initial={mood} onClose={onClose} onSave={onSetMood} onClear={() => onSetMood(null)} touchLayout={touchLayout} />}
    </>
  );
}
