import { useCallback, useEffect, useState } from 'react';
import { useAuthController } from '../session';
import { useNotesWorkspaceSelector } from '../workspace/controllerStore';
import type { NotesWorkspaceController } from '../workspace/controller';
import { CommandPalette } from './CommandPalette';
import type { PaletteCommandId, PaletteItem } from './paletteItems';
import { readRecentNotes, withOpened, writeRecentNotes, type RecentNote } from './recentNotes';
import { requestSettings } from './settingsRequests';
import { ShortcutList } from './ShortcutList';
import { shortcutOf, usesCommandKey, type ShortcutId } from './shortcuts';

type Shown = 'none' | 'palette' | 'shortcuts';

function commandsState(controller: NotesWorkspaceController) {
  const active = controller.workspace.activeNote;
  return {
    authenticated: controller.authenticated,
    activeId: active && !active.isNew ? active.id : null,
    activeTitle: active?.title ?? '',
    leftDrawerOpen: controller.leftDrawerOpen,
    handleCreateNote: controller.handleCreateNote,
    handleSelectNote: controller.handleSelectNote,
    handleOpenStatistics: controller.handleOpenStatistics,
    openNotesPanel: controller.openNotesPanel,
    openLeftDrawer: controller.openLeftDrawer,
    closeLeftDrawer: controller.closeLeftDrawer,
    setLeftDrawerView: controller.setLeftDrawerView,
  };
}

/** Focuses the sidebar's control that `find` picks once it is shown (the sidebar opens over a few frames). */
function focusInSidebar(find: (sidebar: Element) => HTMLElement | null | undefined, framesLeft = 10): void {
  const sidebar = document.querySelector('aside.kov-drawer');
  const control = sidebar ? find(sidebar) : null;
  if (control && !control.closest('[inert]')) {
    control.focus();
    if (control instanceof HTMLInputElement) control.select();
    return;
  }
  if (framesLeft > 0) requestAnimationFrame(() => focusInSidebar(find, framesLeft - 1));
}

const listSearch = (sidebar: Element) => sidebar.querySelector<HTMLInputElement>('input[type="search"]');
const exportButton = (sidebar: Element) =>
  Array.from(sidebar.querySelectorAll<HTMLButtonElement>('button')).find((button) => button.textContent?.trim() === 'Экспортировать всё');

/**
 * The app-wide shortcuts and what they open: "Перейти к заметке" and its
 * commands (Ctrl+K or Ctrl+P), a new note (Ctrl+Alt+N), the list's search
 * (Ctrl+Shift+F), the list shown or hidden (Ctrl+\) and the list of
 * shortcuts (Ctrl+/); ⌘ instead of Ctrl on macOS. Remembers the notes
 * opened on this device for the empty box.
 */
export function AppCommands() {
  const state = useNotesWorkspaceSelector(commandsState);
  const [shown, setShown] = useState<Shown>('none');
  const userId = useAuthController().user?.id ?? null;
  const [recent, setRecent] = useState<{ userId: string | null; list: RecentNote[] }>({ userId: null, list: [] });
  const mac = usesCommandKey(navigator.platform || navigator.userAgent);

  // Each account its own list, read when it signs in.
  const shownRecent = recent.userId === userId ? recent.list : userId === null ? [] : readRecentNotes(userId);
  const { activeId, activeTitle } = state;
  useEffect(() => {
    if (userId === null) return;
    setRecent((current) => {
      const list = current.userId === userId ? current.list : readRecentNotes(userId);
      if (activeId === null) return { userId, list };
      const next = withOpened(list, { id: activeId, title: activeTitle });
      writeRecentNotes(userId, next);
      return { userId, list: next };
    });
  }, [userId, activeId, activeTitle]);

  const run = useCallback(
    (command: PaletteCommandId | ShortcutId) => {
      setShown('none');
      switch (command) {
        case 'palette':
          setShown('palette');
          return;
        case 'shortcuts':
          setShown('shortcuts');
          return;
        case 'newNote':
          state.handleCreateNote();
          return;
        case 'statistics':
          void state.handleOpenStatistics();
          return;
        case 'settings':
          state.openNotesPanel();
          requestSettings();
          return;
        case 'export':
          state.openNotesPanel();
          requestSettings();
          focusInSidebar(exportButton);
          return;
        case 'trash':
          state.setLeftDrawerView('trash');
          state.openLeftDrawer();
          return;
        case 'searchList':
          state.openNotesPanel();
          focusInSidebar(listSearch);
          return;
        case 'toggleList':
          if (state.leftDrawerOpen) state.closeLeftDrawer();
          else state.openNotesPanel();
          return;
      }
    },
    [state],
  );

  useEffect(() => {
    if (!state.authenticated) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = shortcutOf(event, mac);
      if (shortcut === null) return;
      event.preventDefault();
      run(shortcut);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [state.authenticated, mac, run]);

  const choose = useCallback(
    (item: PaletteItem) => {
      if (item.kind === 'command') run(item.id);
      else {
        setShown('none');
        state.handleSelectNote(item.id);
      }
    },
    [run, state],
  );
  const close = useCallback(() => setShown('none'), []);

  if (shown === 'palette') return <CommandPalette recent={shownRecent} authenticated={state.authenticated} mac={mac} onChoose={choose} onClose={close} />;
  if (shown === 'shortcuts') return <ShortcutList mac={mac} onClose={close} />;
  return null;
}
