import type { ActiveNote, NoteSummary } from '../../api';
import { mostRecentEntry } from './notesListCache';

/** What the workspace does by itself about the open note once the list has settled. */
export type AutoOpenAction =
  | { readonly kind: 'none' }
  | { readonly kind: 'create' }
  | { readonly kind: 'open'; readonly id: string };

/** The facts the automatic choice reads. */
export interface AutoOpenInput {
  readonly entries: readonly NoteSummary[];
  readonly active: Pick<ActiveNote, 'id' | 'isNew'> | null;
  readonly hasNextPage: boolean;
}

/**
 * The automatic choice of the open note: a new note when nothing is listed or
 * nothing is open (the list never opens its newest note by itself); an open
 * new note stays; an open stored note was read by its id, so it stays while
 * pages are left to load (the list is never paged to find it), and gives way
 * to the most recent note only when the whole list is loaded without it.
 */
export function chooseAutoOpen({ entries, active, hasNextPage }: AutoOpenInput): AutoOpenAction {
  if (entries.length === 0) return active === null ? { kind: 'create' } : { kind: 'none' };
  if (active === null) return { kind: 'create' };
  if (active.isNew) return { kind: 'none' };
  if (entries.some((entry) => entry.id === active.id)) return { kind: 'none' };
  if (hasNextPage) return { kind: 'none' };
  return { kind: 'open', id: mostRecentEntry(entries)!.id };
}
