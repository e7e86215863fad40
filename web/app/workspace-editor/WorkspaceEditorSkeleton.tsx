import { EditorSkeleton, useEditorWidthSetting } from '../../editor-ui/chrome';
import { useChrome } from '../../editor-ui/context';
import { useNotesWorkspaceSelector } from '../workspace/controllerStore';
import { useInterfaceFlags } from '../workspace/useInterfaceFlags';
import { editorLayout } from './WorkspaceEditorView';

/** The editor's skeleton laid out as the editor will be: the same header placement, rounding, focus panels and width. */
export function WorkspaceEditorSkeleton() {
  const { immersive } = useChrome();
  const { touch, focusPanelsEnabled } = useNotesWorkspaceSelector((controller) => ({
    touch: controller.touchLayout,
    focusPanelsEnabled: controller.editorFocusPreference.enabled,
  }));
  const flags = useInterfaceFlags();
  const layout = editorLayout(touch, immersive, flags.values);
  const width = useEditorWidthSetting(!touch);
  return (
    <EditorSkeleton
      touchLayout={touch}
      immersiveChrome={layout.immersiveChrome}
      headerInSurface={layout.headerInSurface}
      focusPanelsEnabled={focusPanelsEnabled}
      roundedSurface={layout.roundedSurface}
      contentWidthPx={width.contentWidthPx}
    />
  );
}
