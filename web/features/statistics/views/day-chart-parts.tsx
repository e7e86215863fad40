import { useCallback } from 'react';
import { formatDayShort, formatInteger } from '../format';
import type { StatsDayPoint } from '../types';
import { clickedDay } from './chart-theme';
import { useFocusDay } from './focus-context';
import { countRu, NOTE_FORMS, WORD_FORMS } from '../../../lib/records';

/** The words of the focus day for a chart's text equivalent; empty without a focus point. */
export function focusSentence(points: readonly StatsDayPoint[], focusDay: string | null): string {
  const point = focusDay === null ? undefined : points.find((entry) => entry.day === focusDay);
  if (!point) return '';
  return ` Фокус дня ${formatDayShort(point.day)}: ${countRu(point.wordCount, WORD_FORMS, formatInteger(point.wordCount))}, ${countRu(point.noteCount, NOTE_FORMS, formatInteger(point.noteCount))}.`;
}

/** Tooltip label of a day. */
export function dayLabel(label: unknown): string {
  return formatDayShort(String(label ?? ''));
}

/** Whether the focus day is one of the chart's days, so its marker can be drawn. */
export function hasDay(points: readonly { readonly day: string }[], day: string | null): day is string {
  return day !== null && points.some((point) => point.day === day);
}

/** The click handler of a day chart: selects the day under the pointer; a click that reports no day changes nothing. */
export function useDayClick(): (state: { activeLabel?: string | number | undefined } | null | undefined) => void {
  const { selectDay } = useFocusDay();
  return useCallback(
    (state) => {
      const day = clickedDay(state);
      if (day !== null) selectDay(day);
    },
    [selectDay],
  );
}
