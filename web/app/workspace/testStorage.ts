import { BrowserStorage, BackendClientError, type BackendClient, type Note, type NoteInput, type NotesPage } from '../../api';
import { MemoryStorage } from '../../api/test-support/fakes';
import { createBlock, createDocument } from '../../core';
import { buildNoteContent } from '../../api';
import type { Entity, MoodEntry } from '../../lib/records';
import { LocalDraftStore } from './localDrafts';

interface HeldPut {
  id: string;
  input: NoteInput;
  release(): void;
  fail(error: Error): void;
}

/**
 * A storage service in memory for the workspace tests: versions, 409 on a
 * stale version, pages of 10 newest first, and saves that can be held back
 * to answer later.
 */
export class FakeStorage {
  readonly notes = new Map<string, Note>();
  readonly puts: { id: string; input: NoteInput; keepalive: boolean }[] = [];
  readonly gets: string[] = [];
  readonly deletes: string[] = [];
  authenticated = true;
  holdPuts = false;
  readonly held: HeldPut[] = [];
  putError: ((id: string) => Error | null) | null = null;
  getDelay: ((id: string) => Promise<void>) | null = null;
  private clock = Date.parse('2025-06-10T09:00:00.000Z');

  now(): string {
    this.clock += 1000;
    return new Date(this.clock).toISOString();
  }

  /** Stores a note with text paragraphs, as another device would have saved it. */
  seed(id: string, title: string, text: string, extra: { entities?: Entity[]; mood?: MoodEntry | null; updatedAt?: string } = {}): Note {
    const document = createDocument([createBlock('paragraph', [{ text, marks: [] }])], id);
    const note: Note = {
      id,
      title,
      content: buildNoteContent(document, extra.entities ?? [], extra.mood ?? null),
      version: 1,
      updatedAt: extra.updatedAt ?? this.now(),
      ...(extra.entities ? { entities: extra.entities } : {}),
    };
    this.notes.set(id, note);
    return note;
  }

  /** Another tab saves the note: its version moves on. */
  changeElsewhere(id: string, title: string): void {
    const note = this.notes.get(id)!;
    this.notes.set(id, { ...note, title, version: note.version + 1, updatedAt: this.now() });
  }

  private apply(id: string, input: NoteInput): Note {
    const stored = this.notes.get(id);
    if (stored !== undefined && input.version !== stored.version) {
      throw new BackendClientError('Заметка уже изменена в другом месте.', { statusCode: 409, code: 'version_conflict' });
    }
    if (stored === undefined && input.version !== undefined) throw new BackendClientError('Заметка не найдена.', { statusCode: 404 });
    const note: Note = { id, title: input.title, content: input.content, version: (stored?.version ?? 0) + 1, updatedAt: this.now() };
    this.notes.set(id, note);
    return note;
  }

  readonly client = {
    getYandexAuthUrl: () => 'http://storage.test/auth/yandex/start',
    getSession: async () => ({ authenticated: this.authenticated, storageMode: 'local' }),
    listNotesPage: async ({ cursor }: { cursor?: string | null } = {}): Promise<NotesPage> => {
      const all = [...this.notes.values()].sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : -1));
      const start = cursor ? Number(cursor) : 0;
      const page = all.slice(start, start + 10).map(({ content: _content, ...summary }) => summary);
      const more = start + 10 < all.length;
      return { notes: page, hasMore: more, nextCursor: more ? String(start + 10) : null };
    },
    getNote: async (id: string): Promise<Note> => {
      this.gets.push(id);
      if (this.getDelay) await this.getDelay(id);
      const note = this.notes.get(id);
      if (!note) throw new BackendClientError('Заметка не найдена.', { statusCode: 404 });
      return note;
    },
    putNote: (id: string, input: NoteInput, options: { keepalive?: boolean } = {}): Promise<Note> => {
      this.puts.push({ id, input, keepalive: options.keepalive === true });
      const failure = this.putError?.(id) ?? null;
      if (!this.holdPuts) return failure ? Promise.reject(failure) : Promise.resolve().then(() => this.apply(id, input));
      return new Promise<Note>((resolve, reject) => {
        this.held.push({
          id,
          input,
          release: () => {
            try {
              resolve(this.apply(id, input));
            } catch (error) {
              reject(error);
            }
          },
          fail: reject,
        });
      });
    },
    deleteNote: async (id: string) => {
      this.deletes.push(id);
      this.notes.delete(id);
    },
    getEntities: async () => [],
    putEntities: async (entities: Entity[]) => entities,
    getEntityCategories: async () => [],
    putEntityCategories: async <T,>(categories: T[]) => categories,
  } as unknown as BackendClient;
}

/** A draft store over memory instead of the page's storage. */
export function memoryDrafts(): LocalDraftStore {
  const memory = new MemoryStorage();
  return new LocalDraftStore(new BrowserStorage(() => memory));
}
