/** A note as the box remembers it. */
export interface RecentNote {
  readonly id: string;
  readonly title: string;
}

/** How many opened notes are remembered. */
export const RECENT_LIMIT = 12;

/** Where an account's list is kept: one per account, so nobody sees the titles of another's notes. */
export function recentNotesKey(userId: string): string {
  return `kov.recentNotes.${userId}`;
}

/** The list with `note` first (once), at most `RECENT_LIMIT` long. */
export function withOpened(list: readonly RecentNote[], note: RecentNote): RecentNote[] {
  return [note, ...list.filter((entry) => entry.id !== note.id)].slice(0, RECENT_LIMIT);
}

/** The list without the note (deleted or gone). */
export function withoutNote(list: readonly RecentNote[], id: string): RecentNote[] {
  return list.filter((entry) => entry.id !== id);
}

/** The notes the account opened lately on this device, most recent first; nothing that does not read as such a list. */
export function readRecentNotes(userId: string, storage: Pick<Storage, 'getItem'> = localStorage): RecentNote[] {
  try {
    const value: unknown = JSON.parse(storage.getItem(recentNotesKey(userId)) ?? '[]');
    if (!Array.isArray(value)) return [];
    return value
      .filter((entry): entry is RecentNote => typeof entry?.id === 'string' && typeof entry?.title === 'string')
      .slice(0, RECENT_LIMIT);
  } catch {
    return [];
  }
}

/** Keeps the list for the next visit; a full or refused storage keeps it for this page only. */
export function writeRecentNotes(userId: string, list: readonly RecentNote[], storage: Pick<Storage, 'setItem'> = localStorage): void {
  try {
    storage.setItem(recentNotesKey(userId), JSON.stringify(list));
  } catch {
    // The list is a convenience: without storage it lasts as long as the page.
  }
}
