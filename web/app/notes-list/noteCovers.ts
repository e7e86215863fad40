import { attachmentClient } from '../../api';

/** Looks up the covers of notes by id. */
export type CoverLookup = (noteIds: readonly string[]) => Promise<Record<string, string>>;

/**
 * The first picture of each note a card shows, asked for in batches: every
 * card drawn in one turn of the page is answered by one request. A note's
 * cover is kept until the note changes (its `updatedAt`).
 */
export class NoteCovers {
  private readonly known = new Map<string, Promise<string | null>>();
  private waiting = new Map<string, { key: string; resolve: (id: string | null) => void }[]>();
  private scheduled = false;

  constructor(private readonly lookup: CoverLookup) {}

  /** The attachment id of the note's first picture, or null when it shows none. */
  coverOf(noteId: string, updatedAt: string): Promise<string | null> {
    const key = `${noteId}@${updatedAt}`;
    let cover = this.known.get(key);
    if (cover === undefined) {
      cover = new Promise<string | null>((resolve) => {
        const list = this.waiting.get(noteId) ?? [];
        list.push({ key, resolve });
        this.waiting.set(noteId, list);
      });
      this.known.set(key, cover);
      this.schedule();
    }
    return cover;
  }

  private schedule(): void {
    if (this.scheduled) return;
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      const batch = this.waiting;
      this.waiting = new Map();
      this.lookup([...batch.keys()]).then(
        (covers) => {
          for (const [noteId, list] of batch) for (const { resolve } of list) resolve(covers[noteId] ?? null);
        },
        () => {
          // Not kept: a later draw of the card asks again.
          for (const list of batch.values())
            for (const { key, resolve } of list) {
              this.known.delete(key);
              resolve(null);
            }
        },
      );
    });
  }
}

let shared: NoteCovers | null = null;

/** The page's note covers, looked up through the signed-in attachment client. */
export function noteCovers(): NoteCovers {
  shared ??= new NoteCovers((ids) => attachmentClient().covers(ids));
  return shared;
}
