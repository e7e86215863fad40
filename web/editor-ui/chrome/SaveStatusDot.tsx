import { englishEditorTexts, useEditorTexts, type EditorTexts } from '../context';

/** The four states of the save dot. */
export type SaveStatus = 'offline' | 'error' | 'dirty' | 'saved';

/** The save state and its tooltip: offline before anything else, then an error, then unsaved changes, else saved. */
export function saveStatusOf(
  authenticated: boolean,
  dirty: boolean,
  error: string | null,
  texts: Pick<EditorTexts, 'saved' | 'unsaved' | 'storageOffline'> = englishEditorTexts,
): { status: SaveStatus; title: string } {
  if (!authenticated) return { status: 'offline', title: texts.storageOffline };
  if (error !== null && error.trim() !== '') return { status: 'error', title: error };
  if (dirty) return { status: 'dirty', title: texts.unsaved };
  return { status: 'saved', title: texts.saved };
}

export interface SaveStatusDotProps {
  readonly authenticated: boolean;
  readonly dirty: boolean;
  readonly error: string | null;
}

/** An 8 px dot telling whether the open note is saved: neutral offline, red on error, pulsing amber while dirty, green when saved. */
export function SaveStatusDot({ authenticated, dirty, error }: SaveStatusDotProps) {
  const { status, title } = saveStatusOf(authenticated, dirty, error, useEditorTexts());
  return <span className="kov-save-dot" data-save-state={status} title={title} role="status" aria-label={title} />;
}
