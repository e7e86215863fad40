import { memo } from 'react';
import { useChrome } from '../../editor-ui/context';
import { AppCommands } from '../command-palette';
import { useWorkspaceController } from './controller';
import { NotesWorkspaceControllerProvider } from './controllerStore';
import { useDesktopOpenEvent, useDesktopWindowTitle } from './desktopWindow';
import { DrawerScrim, WorkspaceDrawer } from './WorkspaceDrawer';
import { WorkspaceMain } from './WorkspaceMain';
import { useEdgeSwipe, useKeysThroughSwitch, usePageLeaveFlush, useSaveShortcut } from './workspaceHooks';

const WorkspaceLayout = memo(function WorkspaceLayout() {
  return (
    <div className="kov-workspace relative flex h-full min-h-0 w-full flex-1 overflow-hidden">
      <WorkspaceMain />
      <DrawerScrim />
      <WorkspaceDrawer />
      <AppCommands />
    </div>
  );
});

/**
 * The notes workspace, the editor view of the root: builds the controller
 * and provides it to the main area and the sidebar; saves on Ctrl/Cmd+S,
 * opens the sidebar by an edge swipe on touch, flushes the open note
 * before the page or window goes and keeps keys typed through a note
 * switch; in the desktop window, its title follows the open note and a
 * clicked notification opens the note it names.
 */
export function WorkspaceView() {
  const { touchLayout } = useChrome();
  const controller = useWorkspaceController(touchLayout);
  const { workspace } = controller;
  usePageLeaveFlush(workspace);
  useDesktopWindowTitle(workspace.activeNote);
  useDesktopOpenEvent();
  useKeysThroughSwitch(workspace.currentNoteId, workspace.typeInto);
  useSaveShortcut(workspace.canSave, workspace.saveActiveNote);
  useEdgeSwipe(touchLayout && controller.authenticated && !controller.isChecking && !controller.leftDrawerOpen, controller.openNotesPanel);
  return (
    <NotesWorkspaceControllerProvider value={controller}>
      <WorkspaceLayout />
    </NotesWorkspaceControllerProvider>
  );
}
