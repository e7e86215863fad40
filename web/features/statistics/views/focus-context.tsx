import { createContext, useContext } from 'react';

/** The day every chart marks and the calendar and best days highlight, and the way to choose another. */
export interface FocusDayValue {
  readonly focusDay: string | null;
  readonly selectDay: (day: string) => void;
  /** Shows a day's notes in the timeline; absent where the page cannot. */
  readonly openDay?: (day: string) => void;
}

/** The focus day of the report view; outside it there is none and selecting does nothing. */
export const FocusDayContext = createContext<FocusDayValue>(Object.freeze({ focusDay: null, selectDay: () => undefined }));

/** The nearest focus day. */
export function useFocusDay(): FocusDayValue {
  return useContext(FocusDayContext);
}
