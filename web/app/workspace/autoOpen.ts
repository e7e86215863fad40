import type { ActiveNote, NoteSummary } from '../../api';
import { mostRecentEntry } from './notesListCache';

/** What the workspace does by itself about the open note once the list has settled. */
export type AutoOpenAction =
  | { readonly kind: 'none' }
  | { readonly kind: 'create' }
  | { readonly kind: 'load-more' }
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
 * new note stays; an open stored note missing from the loaded entries loads
 * the next page, or, with none left, gives way to the most recent note.
 */
export function chooseAutoOpen({ entries, active, hasNextPage }: AutoOpenInput): AutoOpenAction {
  if (entries.length === 0) return active === null ? { kind: 'create' } : { kind: 'none' };
  if (active === null) return { kind: 'create' };
  if (active.isNew) return { kind: 'none' };
  if (entries.some((entry) => entry.id === active.id)) return { kind: 'none' };
  if (hasNextPage) return { kind: 'load-more' };
  return { kind: 'open', id: mostRecentEntry(entries)!.id };
}
