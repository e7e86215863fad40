import { moodLabelForValue, normaliseMoodActivities } from '../records';
import type { MoodActivityChoice, MoodEntry, MoodLevel } from '../records';
import { toggleActivity } from './activityOptions';

/** The tracker's steps, in order. */
export const MOOD_STEPS = ['state', 'current', 'planned'] as const;
export type MoodStep = (typeof MOOD_STEPS)[number];

/** The tracker's whole state. */
export interface MoodTrackerState {
  step: MoodStep;
  value: number;
  label: MoodLevel;
  currentActivities: MoodActivityChoice[];
  currentNote: string;
  plannedActivities: MoodActivityChoice[];
  plannedNote: string;
}

/** Changes of the tracker's state. */
export type MoodTrackerAction =
  | { type: 'next' }
  | { type: 'back' }
  | { type: 'step'; step: MoodStep }
  | { type: 'value'; value: number }
  | { type: 'toggle'; kind: 'current' | 'planned'; choice: MoodActivityChoice }
  | { type: 'note'; kind: 'current' | 'planned'; text: string };

/** The starting state: from the entry, or 50 ("Ровно") with empty lists. */
export function initialTrackerState(initial: MoodEntry | null): MoodTrackerState {
  if (initial === null) {
    return { step: 'state', value: 50, label: 'ok', currentActivities: [], currentNote: '', plannedActivities: [], plannedNote: '' };
  }
  return {
    step: 'state',
    value: initial.value,
    label: initial.label,
    currentActivities: [...initial.currentActivities],
    currentNote: initial.currentNote ?? '',
    plannedActivities: [...initial.plannedActivities],
    plannedNote: initial.plannedNote ?? '',
  };
}

function moveStep(step: MoodStep, delta: number): MoodStep {
  const index = MOOD_STEPS.indexOf(step) + delta;
  return MOOD_STEPS[Math.min(MOOD_STEPS.length - 1, Math.max(0, index))]!;
}

/** The tracker's reducer: steps move within the three; a value sets its stored label. */
export function moodTrackerReducer(state: MoodTrackerState, action: MoodTrackerAction): MoodTrackerState {
  switch (action.type) {
    case 'next':
      return { ...state, step: moveStep(state.step, 1) };
    case 'back':
      return { ...state, step: moveStep(state.step, -1) };
    case 'step':
      return { ...state, step: action.step };
    case 'value': {
      const value = Math.min(100, Math.max(0, Math.round(action.value)));
      return { ...state, value, label: moodLabelForValue(value) };
    }
    case 'toggle':
      return action.kind === 'current'
        ? { ...state, currentActivities: toggleActivity(state.currentActivities, action.choice) }
        : { ...state, plannedActivities: toggleActivity(state.plannedActivities, action.choice) };
    case 'note':
      return action.kind === 'current' ? { ...state, currentNote: action.text } : { ...state, plannedNote: action.text };
  }
}

/** The entry the tracker saves: lists normalised, notes trimmed (absent when blank), recorded now. */
export function buildMoodEntry(state: MoodTrackerState, now: Date = new Date()): MoodEntry {
  const entry: MoodEntry = {
    value: state.value,
    label: state.label,
    currentActivities: normaliseMoodActivities(state.currentActivities),
    plannedActivities: normaliseMoodActivities(state.plannedActivities),
    recordedAt: now.toISOString(),
  };
  const currentNote = state.currentNote.trim();
  if (currentNote !== '') entry.currentNote = currentNote;
  const plannedNote = state.plannedNote.trim();
  if (plannedNote !== '') entry.plannedNote = plannedNote;
  return entry;
}
