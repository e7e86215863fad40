import type { Editor } from '../editor/Editor';
import { blockText, findBlock } from '../model/document';
import type { NoteResolver, NoteSearchResult } from '../plugins/note-link';

/** What the suggestion list shows. */
export interface NoteLinkTriggerState {
  open: boolean;
  query: string;
  results: NoteSearchResult[];
  selectedIndex: number;
  position: { x: number; y: number } | null;
  triggerOffset: number;
  blockId: string;
  /** The list ends with a row that creates a note titled by the query (no result has exactly that title). */
  canCreate: boolean;
}

const CLOSED: NoteLinkTriggerState = {
  open: false,
  query: '',
  results: [],
  selectedIndex: 0,
  position: null,
  triggerOffset: -1,
  blockId: '',
  canCreate: false,
};

/** Creates a saved, empty note with this title; answers its id and title. */
export type NoteCreator = (title: string) => Promise<NoteSearchResult>;

/** Whether a "create" row is offered for the query: a creator, a query with text, no result of that very title. */
function offersCreate(creator: NoteCreator | undefined, query: string, results: readonly NoteSearchResult[]): boolean {
  const wanted = query.trim().toLocaleLowerCase('ru');
  return !!creator && wanted !== '' && !results.some((r) => r.title.trim().toLocaleLowerCase('ru') === wanted);
}

/**
 * Watches the text typed after "[[" and offers notes to link; confirming
 * replaces "[[" and the query by the chosen note's title as a note link. With
 * a note creator, the list ends with a row that creates a note titled by the
 * query (when none has exactly that title) and links it.
 */
export class NoteLinkTrigger {
  private current: NoteLinkTriggerState = CLOSED;
  private readonly listeners = new Set<(state: NoteLinkTriggerState) => void>();
  /** Bumped by every close, so that an answer to an earlier query cannot reopen the trigger. */
  private closings = 0;
  private creator: NoteCreator | undefined;

  constructor(
    private readonly editor: Pick<Editor, 'doc' | 'selection' | 'dispatch'>,
    private readonly search?: NoteResolver,
    private readonly page: Document = document,
  ) {}

  get state(): NoteLinkTriggerState {
    return this.current;
  }

  /** The rows of the open list: the results, then the "create" row when offered. */
  get rowCount(): number {
    return this.current.open ? this.current.results.length + (this.current.canCreate ? 1 : 0) : 0;
  }

  /** Sets (or removes) the function that creates a note for the "create" row. */
  setNoteCreator(creator: NoteCreator | undefined): void {
    this.creator = creator;
  }

  /** Calls the listener with every new state; returns the unsubscribe function. */
  subscribe(listener: (state: NoteLinkTriggerState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Opens, updates or closes the trigger after the text before the caret; settles once the search has answered. */
  async detect(): Promise<void> {
    const { selection, doc } = this.editor;
    const block = selection.isCollapsed ? findBlock(doc, selection.anchor.blockId) : undefined;
    if (!this.search || !block) {
      this.close();
      return;
    }
    const before = blockText(block).slice(0, selection.anchor.offset);
    const triggerOffset = before.lastIndexOf('[[');
    if (triggerOffset < 0 || before.indexOf(']]', triggerOffset) >= 0) {
      this.close();
      return;
    }
    const query = before.slice(triggerOffset + 2);
    const closings = this.closings;
    let results: NoteSearchResult[];
    try {
      results = await this.search(query);
    } catch {
      return;
    }
    if (closings !== this.closings) return;
    const found = Array.isArray(results) ? results : [];
    this.set({
      open: true,
      query,
      results: found,
      selectedIndex: 0,
      position: this.caretPosition(),
      triggerOffset,
      blockId: block.id,
      canCreate: offersCreate(this.creator, query, found),
    });
  }

  /** Back to the closed state; nothing changes when already closed. */
  close(): void {
    this.closings++;
    if (this.current.open) this.set(CLOSED);
  }

  /** Moves the chosen row by `delta`, wrapping at both ends. */
  moveSelection(delta: number): void {
    const count = this.rowCount;
    if (count === 0) return;
    this.setSelectedIndex((((this.current.selectedIndex + delta) % count) + count) % count);
  }

  /** Chooses a row (the suggestion list does this before confirming a row the pointer picked). */
  setSelectedIndex(index: number): void {
    if (index === this.current.selectedIndex) return;
    this.set({ ...this.current, selectedIndex: index });
  }

  /**
   * Links the chosen note in place of "[[" and the query, then closes. The
   * "create" row closes at once and links the new note when it is saved,
   * provided "[[" and the query still stand before the caret; a failed
   * creation leaves the typed text as it is.
   */
  confirm(): Promise<void> {
    const { open, results, selectedIndex, triggerOffset, canCreate, query, blockId } = this.current;
    const result = results[selectedIndex];
    if (open && result) {
      this.link(result, triggerOffset, this.editor.selection.anchor.offset);
      this.close();
    } else if (open && canCreate && selectedIndex === results.length && this.creator) {
      const creator = this.creator;
      this.close();
      return this.createAndLink(creator, query, blockId, triggerOffset);
    }
    return Promise.resolve();
  }

  private async createAndLink(creator: NoteCreator, query: string, blockId: string, triggerOffset: number): Promise<void> {
    let note: NoteSearchResult;
    try {
      note = await creator(query.trim());
    } catch {
      return;
    }
    const { selection, doc } = this.editor;
    const block = findBlock(doc, blockId);
    const typed = `[[${query}`;
    if (!block || !selection.isCollapsed || selection.anchor.blockId !== blockId) return;
    const end = triggerOffset + typed.length;
    if (blockText(block).slice(triggerOffset, end) !== typed || selection.anchor.offset !== end) return;
    this.link(note, triggerOffset, end);
  }

  private link(note: NoteSearchResult, from: number, to: number): void {
    this.editor.dispatch({
      type: 'insertNoteLink',
      params: { noteId: note.id, noteTitle: note.title, replaceFrom: from, replaceTo: to },
      source: 'user',
    });
  }

  private caretPosition(): { x: number; y: number } | null {
    const selection = this.page.getSelection();
    if (!selection || selection.rangeCount === 0) return null;
    const rect = selection.getRangeAt(0).getBoundingClientRect();
    return { x: rect.left, y: rect.bottom + 4 };
  }

  private set(state: NoteLinkTriggerState): void {
    this.current = state;
    for (const listener of this.listeners) listener(state);
  }
}
