import { useCallback, useMemo, useState, useSyncExternalStore } from 'react';
import { authStore, useUpdateSettingsMutation, type AuthUser } from '../../api/auth';
import { usableWidth } from './workAreaWidth';

/** The editor's width as the work area takes it. */
export interface EditorWidthSetting {
  readonly enabled: boolean;
  /** The width to show, or null for the full width. */
  readonly contentWidthPx: number | null;
  readonly onChange?: (width: number) => void;
  readonly onCommit?: (width: number) => void;
}

const DISABLED: EditorWidthSetting = Object.freeze({ enabled: false, contentWidthPx: null });

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The stored editor width of a settings object (`editor.widthPx`) when it is a finite number above 0, else null. */
export function storedEditorWidth(settings: unknown): number | null {
  if (!isPlainObject(settings) || !isPlainObject(settings.editor)) return null;
  return usableWidth(settings.editor.widthPx);
}

const currentUser = (): AuthUser | null => authStore.getState().user;

/**
 * The editor's width from the user's settings. The local width follows the
 * stored one whenever the profile changes (so a refused save brings the old
 * width back); a change only moves the local width; a commit also sends one
 * settings patch {editor: {widthPx}} through the serialised settings mutation.
 * Not enabled: no width and no callbacks.
 */
export function useEditorWidthSetting(enabled: boolean): EditorWidthSetting {
  const user = useSyncExternalStore(authStore.subscribe, currentUser, currentUser);
  const stored = storedEditorWidth(user?.settings);
  const [local, setLocal] = useState({ user, width: stored });
  let width = local.width;
  if (local.user !== user) {
    setLocal({ user, width: stored });
    width = stored;
  }
  const { mutate } = useUpdateSettingsMutation();
  const onChange = useCallback((next: number) => setLocal((state) => ({ ...state, width: next })), []);
  const onCommit = useCallback(
    (next: number) => {
      setLocal((state) => ({ ...state, width: next }));
      mutate({ editor: { widthPx: next } });
    },
    [mutate],
  );
  return useMemo(() => (enabled ? { enabled, contentWidthPx: width, onChange, onCommit } : DISABLED), [enabled, width, onChange, onCommit]);
}
