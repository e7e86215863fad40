import { BuiltinPlugin } from './BuiltinPlugin';
import type { Schema } from '../model/schema';

/** A note found by a search. */
export interface NoteSearchResult {
  id: string;
  title: string;
}

/** Answers a note search with a list or a promise of one. */
export type NoteResolver = (query: string) => NoteSearchResult[] | Promise<NoteSearchResult[]>;

/** Holds the note search and navigation that the interface installs. */
export class NoteLinkPlugin extends BuiltinPlugin {
  readonly name = 'note-link';
  readonly priority = 100;
  private resolver: NoteResolver;
  private onNavigate: ((noteId: string) => void) | undefined;

  constructor(options: { resolver: NoteResolver; onNavigate?: (noteId: string) => void }) {
    super();
    this.resolver = options.resolver;
    this.onNavigate = options.onNavigate;
  }

  onSchemaExtend(schema: Schema): void {
    try {
      schema.registerMark({
        type: 'noteLink',
        inclusive: false,
        attrs: { noteId: { required: true }, noteTitle: { default: '' } },
      });
    } catch (error) {
      if (!(error instanceof Error) || !error.message.includes('already registered')) throw error;
    }
  }

  search(query: string): Promise<NoteSearchResult[]> {
    return Promise.resolve(this.resolver(query));
  }

  navigate(noteId: string): void {
    this.onNavigate?.(noteId);
  }

  setResolver(resolver: NoteResolver): void {
    this.resolver = resolver;
  }

  setOnNavigate(handler: ((noteId: string) => void) | undefined): void {
    this.onNavigate = handler;
  }
}
