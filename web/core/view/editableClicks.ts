import type { Editor } from '../editor/Editor';
import { collapsedSelection } from '../model/document';

/** What a click on the editable element may act on. */
export interface EditableClickContext {
  editor: Pick<Editor, 'dispatch' | 'updateSelection'>;
  element: HTMLElement;
  onNoteNavigate?: (noteId: string) => void;
}

function closestInside(target: EventTarget | null, selector: string, element: HTMLElement): HTMLElement | null {
  if (!(target instanceof Element)) return null;
  const found = target.closest<HTMLElement>(selector);
  return found && element.contains(found) ? found : null;
}

function focusNextFrame(element: HTMLElement): void {
  requestAnimationFrame(() => element.focus());
}

/**
 * Handles a click on the editable element: a checklist box toggles its item,
 * a note link navigates, a folded line unfolds. Other clicks are left alone.
 */
export function handleEditableClick(event: MouseEvent, { editor, element, onNoteNavigate }: EditableClickContext): void {
  const checkbox = closestInside(event.target, '.kov-todo-checkbox', element);
  const checkboxBlock = checkbox?.getAttribute('data-block-id');
  if (checkboxBlock) {
    event.preventDefault();
    editor.dispatch({ type: 'toggleTodoChecked', params: { blockId: checkboxBlock }, source: 'user' });
    focusNextFrame(element);
    return;
  }
  const link = closestInside(event.target, '.kov-note-link', element);
  const noteId = link?.getAttribute('data-note-id');
  if (noteId && onNoteNavigate) {
    event.preventDefault();
    onNoteNavigate(noteId);
    return;
  }
  const folded = closestInside(event.target, '.kov-block-collapsed', element);
  const foldedBlock = folded?.getAttribute('data-block-id');
  if (foldedBlock) {
    editor.updateSelection(collapsedSelection(foldedBlock, 0));
    editor.dispatch({ type: 'toggleCollapse', params: {}, source: 'user' });
    focusNextFrame(element);
  }
}
