import { typingMarks } from '../commands/selection';
import { copyMark } from '../model/runs';
import type { EditorSelection, Mark, NoteDocument } from '../model/types';
import { ListenerSet } from './listeners';

/**
 * Marks chosen at a collapsed caret for the next typed text. Views subscribe to
 * re-read `storedMarks`; `inserting` is true while the editor's own insertion
 * runs, so the caret move it causes does not clear them.
 */
export class StoredMarks {
  private marks: Mark[] | null = null;
  private insertDepth = 0;
  private readonly listeners = new ListenerSet();

  /** The stored marks, or null when none are stored. */
  get storedMarks(): Mark[] | null {
    return this.marks;
  }

  get inserting(): boolean {
    return this.insertDepth > 0;
  }

  subscribe(listener: () => void): () => void {
    return this.listeners.subscribe(listener);
  }

  /** The stored marks, or the marks that text typed at the selection takes when none are stored. */
  effectiveMarks(selection: EditorSelection, doc: NoteDocument): Mark[] {
    return this.marks ? this.marks.map(copyMark) : typingMarks(selection, doc);
  }

  setStored(marks: readonly Mark[]): void {
    this.marks = marks.map(copyMark);
    this.listeners.notify();
  }

  /** Starting from the effective marks, removes every mark of the type or appends it. */
  toggleStored(markType: string, selection: EditorSelection, doc: NoteDocument): void {
    const current = this.effectiveMarks(selection, doc);
    const next = current.some((m) => m.type === markType)
      ? current.filter((m) => m.type !== markType)
      : [...current, { type: markType }];
    this.setStored(next);
  }

  clearStored(): void {
    if (this.marks === null) return;
    this.marks = null;
    this.listeners.notify();
  }

  /** Calls `insert(marks, text)` with the effective marks. */
  dispatchInsertWithMarks(
    text: string,
    selection: EditorSelection,
    doc: NoteDocument,
    insert: (marks: Mark[], text: string) => unknown,
  ): void {
    const marks = this.effectiveMarks(selection, doc);
    this.insertDepth++;
    try {
      insert(marks, text);
    } finally {
      this.insertDepth--;
    }
  }
}
