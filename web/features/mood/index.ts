export { MoodGlyph, type MoodGlyphProps, type MoodGlyphSize } from './MoodGlyph';
export {
  currentActivityPresets,
  plannedActivityPresets,
  moodActivityOptions,
  activityIdentity,
  toggleActivity,
} from './activityOptions';
export { MoodButton, moodButtonLabel, type MoodButtonProps } from './MoodButton';
export { MoodPicker, type MoodPickerProps, type MoodTriggerProps } from './MoodPicker';
export { MoodTracker, type MoodTrackerProps } from './MoodTracker';
export { MoodSlider, type MoodSliderProps } from './MoodSlider';
export {
  MOOD_STEPS,
  buildMoodEntry,
  initialTrackerState,
  moodTrackerReducer,
  type MoodStep,
  type MoodTrackerAction,
  type MoodTrackerState,
} from './trackerState';
export { SwipeGesture, canStartSwipe, SWIPE_AXIS_LOCK, SWIPE_AXIS_RATIO, SWIPE_STEP_DISTANCE } from './swipeGesture';
