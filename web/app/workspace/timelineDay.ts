import { format } from 'date-fns';

type Listener = () => void;

let shownDay: string | null = null;
const listeners = new Set<Listener>();

/**
 * The one day (`YYYY-MM-DD`, local) the timeline shows alone, asked for from
 * the statistics ("Открыть заметки дня"); null for the whole timeline. A
 * plain model the views subscribe to, so the request outlives the page that
 * made it.
 */
export const timelineDay = {
  get(): string | null {
    return shownDay;
  },
  set(day: string | null): void {
    if (day === shownDay) return;
    shownDay = day;
    for (const listener of listeners) listener();
  },
  subscribe(listener: Listener): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

let todayWanted = false;
const todayListeners = new Set<Listener>();

/**
 * A wish to open "Сегодня" made outside the workspace (the reminder's
 * "Написать"), kept until the workspace can act on it and takes it.
 */
export const todayRequest = {
  pending(): boolean {
    return todayWanted;
  },
  set(wanted: boolean): void {
    if (wanted === todayWanted) return;
    todayWanted = wanted;
    for (const listener of todayListeners) listener();
  },
  subscribe(listener: Listener): () => void {
    todayListeners.add(listener);
    return () => todayListeners.delete(listener);
  },
};

/** The local day (`YYYY-MM-DD`) of an ISO time; empty for text that is not a time. */
export function localDayOf(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : format(date, 'yyyy-MM-dd');
}
