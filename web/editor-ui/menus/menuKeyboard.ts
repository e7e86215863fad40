import { useEffect, type KeyboardEvent, type RefObject } from 'react';
import type { EditorStateBinding } from '../../core';

/** The rows of a menu element that take the focus, in order. */
function rowsOf(menu: HTMLElement): HTMLElement[] {
  return Array.from(menu.querySelectorAll<HTMLElement>('[role="menuitem"], [role="menuitemradio"]'));
}

/**
 * Keyboard use of a menu element: ArrowDown and ArrowUp move the focus to the
 * next and previous row (round the ends), Home and End to the first and last,
 * Enter and Space choose the focused row. Returns the key handler for the menu.
 */
export function menuKeyHandler(menuRef: RefObject<HTMLElement | null>) {
  return (event: KeyboardEvent) => {
    const menu = menuRef.current;
    if (!menu) return;
    const rows = rowsOf(menu);
    if (rows.length === 0) return;
    const current = rows.indexOf(document.activeElement as HTMLElement);
    const move = (index: number) => {
      event.preventDefault();
      rows[(index + rows.length) % rows.length].focus();
    };
    switch (event.key) {
      case 'ArrowDown':
        return move(current + 1);
      case 'ArrowUp':
        return move(current < 0 ? rows.length - 1 : current - 1);
      case 'Home':
        return move(0);
      case 'End':
        return move(rows.length - 1);
      case 'Enter':
      case ' ':
        if (current < 0) return;
        event.preventDefault();
        // A click without a pointer: the row's keyboard activation.
        rows[current].click();
        return;
    }
  };
}

/** Puts the focus back into the editor's text, with the caret where the editor has it. */
export function focusEditorText(state: Pick<EditorStateBinding, 'editor'>): void {
  const editable = document.querySelector<HTMLElement>('[data-kov-editable="true"]');
  if (!editable) return;
  editable.focus({ preventScroll: true });
  state.editor.updateSelection(state.editor.selection);
}

/**
 * While the menu is open and was opened from the keyboard, puts the focus on
 * its first row; when it closes with the focus inside it (a choice or Escape),
 * gives the focus back to the editor's text.
 */
export function useMenuFocus(
  menuRef: RefObject<HTMLElement | null>,
  focusFirst: boolean,
  state: Pick<EditorStateBinding, 'editor'>,
): void {
  useEffect(() => {
    const menu = menuRef.current;
    if (focusFirst && menu) rowsOf(menu)[0]?.focus({ preventScroll: true });
    return () => {
      const active = document.activeElement;
      if (active === null || active === document.body || (menu && menu.contains(active))) focusEditorText(state);
    };
  }, [menuRef, focusFirst, state]);
}
