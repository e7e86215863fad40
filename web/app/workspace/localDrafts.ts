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
  /**
   * The words of a save that was still on its way on top of `baseVersion`
   * when this draft was kept (`contentHash` of their stored snapshot): if
   * the server holds exactly those at the next version, the draft follows them.
   */
  readonly pendingHash?: string;
  /** The page session that wrote the draft; drafts of different sessions never replace each other. */
  readonly sessionId?: string;
  readonly keptAt: string;
}

/** The session name of drafts written before sessions were told apart. */
export const EARLIER_SESSION = 'earlier';

/** The browser-storage key of a user's drafts. */
export function localDraftsKey(userId: string): string {
  return `kov.workspace.drafts.${userId}`;
}

/** The draft's place in the store: one per note and page session. */
export function draftKey(draft: Pick<LocalDraft, 'noteId' | 'sessionId'>): string {
  return `${draft.noteId} ${draft.sessionId ?? EARLIER_SESSION}`;
}

/**
 * The drafts with one more merged in: it replaces only the draft of the
 * same note and session, and only when it is not older; drafts of other
 * sessions stay beside it. Oldest first.
 */
export function mergeDraft(drafts: readonly LocalDraft[], draft: LocalDraft): LocalDraft[] {
  const key = draftKey(draft);
  const same = drafts.find((entry) => draftKey(entry) === key);
  if (same !== undefined && same.keptAt > draft.keptAt) return [...drafts];
  return [...drafts.filter((entry) => draftKey(entry) !== key), draft].sort((a, b) => a.keptAt.localeCompare(b.keptAt));
}

/** A short fingerprint of a text (FNV-1a, 32 bits, in base 36). */
export function contentHash(text: string): string {
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0).toString(36);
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
  let draft: LocalDraft = {
    noteId: record.noteId,
    title: typeof record.title === 'string' ? record.title : '',
    document,
    entities: normaliseEntities(Array.isArray(record.entities) ? (record.entities as Entity[]) : []),
    mood: normaliseMood(record.mood ?? null),
    sessionId: typeof record.sessionId === 'string' && record.sessionId !== '' ? record.sessionId : EARLIER_SESSION,
    keptAt: typeof record.keptAt === 'string' ? record.keptAt : new Date(0).toISOString(),
  };
  if (typeof record.baseVersion === 'number') draft = { ...draft, baseVersion: record.baseVersion };
  if (typeof record.pendingHash === 'string') draft = { ...draft, pendingHash: record.pendingHash };
  return draft;
}

const listeners = new Set<() => void>();
let changes = 0;

/**
 * A user's drafts in browser storage, one per note and page session. Reads
 * skip records that cannot be read back; every change is announced to the
 * subscribers.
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

  /** Keeps a draft, merged with the others (see `mergeDraft`). */
  keep(userId: string, draft: LocalDraft): void {
    const stamped = draft.sessionId === undefined ? { ...draft, sessionId: EARLIER_SESSION } : draft;
    this.write(userId, mergeDraft(this.read(userId), stamped));
  }

  /** Forgets the drafts of one note: of one session when given, else all of them. */
  drop(userId: string, noteId: string, sessionId?: string): void {
    this.dropWhere(userId, (draft) => draft.noteId === noteId && (sessionId === undefined || (draft.sessionId ?? EARLIER_SESSION) === sessionId));
  }

  /** Forgets the drafts the test picks. */
  dropWhere(userId: string, test: (draft: LocalDraft) => boolean): void {
    const all = this.read(userId);
    const rest = all.filter((draft) => !test(draft));
    if (rest.length !== all.length) this.write(userId, rest);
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

  private write(userId: string, drafts: readonly LocalDraft[]): void {
    if (drafts.length === 0) this.storage.remove(localDraftsKey(userId));
    else this.storage.writeJson(localDraftsKey(userId), Object.fromEntries(drafts.map((draft) => [draftKey(draft), draft])));
    announce();
  }
}

function announce(): void {
  changes += 1;
  for (const listener of [...listeners]) listener();
}

/** The page's draft store. */
export const localDrafts = new LocalDraftStore();
