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
}

const CLOSED: NoteLinkTriggerState = {
  open: false,
  query: '',
  results: [],
  selectedIndex: 0,
  position: null,
  triggerOffset: -1,
  blockId: '',
};

/**
 * Watches the text typed after "[[" and offers notes to link; confirming
 * replaces "[[" and the query by the chosen note's title as a note link.
 */
export class NoteLinkTrigger {
  private current: NoteLinkTriggerState = CLOSED;
  private readonly listeners = new Set<(state: NoteLinkTriggerState) => void>();
  /** Bumped by every close, so that an answer to an earlier query cannot reopen the trigger. */
  private closings = 0;

  constructor(
    private readonly editor: Pick<Editor, 'doc' | 'selection' | 'dispatch'>,
    private readonly search?: NoteResolver,
    private readonly page: Document = document,
  ) {}

  get state(): NoteLinkTriggerState {
    return this.current;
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
    this.set({
      open: true,
      query,
      results: Array.isArray(results) ? results : [],
      selectedIndex: 0,
      position: this.caretPosition(),
      triggerOffset,
      blockId: block.id,
    });
  }

  /** Back to the closed state; nothing changes when already closed. */
  close(): void {
    this.closings++;
    if (this.current.open) this.set(CLOSED);
  }

  /** Moves the chosen row by `delta`, wrapping at both ends. */
  moveSelection(delta: number): void {
    const count = this.current.results.length;
    if (count === 0) return;
    this.setSelectedIndex((((this.current.selectedIndex + delta) % count) + count) % count);
  }

  /** Chooses a row (the suggestion list does this before confirming a row the pointer picked). */
  setSelectedIndex(index: number): void {
    if (index === this.current.selectedIndex) return;
    this.set({ ...this.current, selectedIndex: index });
  }

  /** Links the chosen note in place of "[[" and the query, then closes. */
  confirm(): void {
    const { open, results, selectedIndex, triggerOffset } = this.current;
    const result = results[selectedIndex];
    if (!open || !result) return;
    this.editor.dispatch({
      type: 'insertNoteLink',
      params: {
        noteId: result.id,
        noteTitle: result.title,
        replaceFrom: triggerOffset,
        replaceTo: this.editor.selection.anchor.offset,
      },
      source: 'user',
    });
    this.close();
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
