import { createContext, useContext, type ComponentType } from 'react';
import type { EntityLinkInput } from '../../lib/records';
import type { DockVariant, EditorEntityBinding, EditorMoodBinding } from './bindings';

/** What the mood control of the dock receives. */
export interface DockMoodControlProps {
  readonly binding: EditorMoodBinding;
  readonly touchLayout: boolean;
  readonly variant: DockVariant;
}

/** What the entity picker opened from the editor receives. */
export interface AttachEntityPickerProps {
  readonly binding: EditorEntityBinding;
  readonly touchLayout: boolean;
  readonly onClose: () => void;
  readonly onSubmit: (input: EntityLinkInput) => void;
}

/**
 * The views the editor's chrome hosts but does not own: the mood picker of
 * the dock and the entity picker. The application provides them; without
 * them the dock has no mood button and the attach entry opens nothing.
 */
export interface EditorChromeParts {
  readonly MoodControl?: ComponentType<DockMoodControlProps>;
  readonly EntityPicker?: ComponentType<AttachEntityPickerProps>;
}

const NO_PARTS: EditorChromeParts = Object.freeze({});

/** Provides the hosted views to the editor chrome below. */
export const EditorChromePartsContext = createContext<EditorChromeParts>(NO_PARTS);

/** The hosted views of the nearest provider. */
export function useEditorChromeParts(): EditorChromeParts {
  return useContext(EditorChromePartsContext);
}
