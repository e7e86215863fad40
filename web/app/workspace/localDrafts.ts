import { pageStorage, type BrowserStorage } from '../../api';
import { validateDocumentShape, type NoteDocument } from '../../core';
import { normaliseEntities, normaliseMood, type Entity, type MoodEntry } from '../../lib/records';

/** Unsaved words of a note kept in browser storage until they reach the server. */
export interface LocalDraft {
  readonly noteId: string;
  readonly title: string;
  readonly document: NoteDocument;
  readonly entities: readonly Entity[];
  readonly mood: MoodEntry | null;
  /** The stored version the words were written on; absent for a note never saved. */
  readonly baseVersion?: number;
  readonly keptAt: string;
}

/** The browser-storage key of a user's drafts. */
export function localDraftsKey(userId: string): string {
  return `kov.workspace.drafts.${userId}`;
}

function readDraft(value: unknown): LocalDraft | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.noteId !== 'string' || record.noteId === '') return null;
  let document: NoteDocument;
  try {
    document = validateDocumentShape(record.document);
  } catch {
    return null;
  }
  const draft: LocalDraft = {
    noteId: record.noteId,
    title: typeof record.title === 'string' ? record.title : '',
    document,
    entities: normaliseEntities(Array.isArray(record.entities) ? (record.entities as Entity[]) : []),
    mood: normaliseMood(record.mood ?? null),
    keptAt: typeof record.keptAt === 'string' ? record.keptAt : new Date(0).toISOString(),
  };
  return typeof record.baseVersion === 'number' ? { ...draft, baseVersion: record.baseVersion } : draft;
}

const listeners = new Set<() => void>();
let changes = 0;

/**
 * A user's drafts in browser storage, keyed by note id. Reads skip records
 * that cannot be read back; every change is announced to the subscribers.
 */
export class LocalDraftStore {
  private readonly storage: BrowserStorage;

  constructor(storage: BrowserStorage = pageStorage()) {
    this.storage = storage;
  }

  /** The user's drafts, oldest first. */
  read(userId: string): LocalDraft[] {
    const value = this.storage.readJson(localDraftsKey(userId));
    if (typeof value !== 'object' || value === null) return [];
    return Object.values(value as Record<string, unknown>)
      .map(readDraft)
      .filter((draft): draft is LocalDraft => draft !== null)
      .sort((a, b) => a.keptAt.localeCompare(b.keptAt));
  }

  /** Keeps (or replaces) the draft of one note. */
  keep(userId: string, draft: LocalDraft): void {
    const all = Object.fromEntries(this.read(userId).map((entry) => [entry.noteId, entry]));
    all[draft.noteId] = draft;
    this.storage.writeJson(localDraftsKey(userId), all);
    announce();
  }

  /** Forgets the draft of one note. */
  drop(userId: string, noteId: string): void {
    const rest = this.read(userId).filter((entry) => entry.noteId !== noteId);
    if (rest.length === 0) this.storage.remove(localDraftsKey(userId));
    else this.storage.writeJson(localDraftsKey(userId), Object.fromEntries(rest.map((entry) => [entry.noteId, entry])));
    announce();
  }

  /** Counts the changes made through the page's draft stores. */
  get version(): number {
    return changes;
  }

  /** Calls the listener after every change made through any store of this page. */
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  }
}

function announce(): void {
  changes += 1;
  for (const listener of [...listeners]) listener();
}

/** The page's draft store. */
export const localDrafts = new LocalDraftStore();
