import { createContext, useContext, type ReactNode } from 'react';

/** The words the editor interface shows on its own; a host passes its language's set. */
export interface EditorTexts {
  /** The editable surface of an empty note. */
  readonly placeholder: string;
  /** The work area's empty note. */
  readonly workAreaPlaceholder: string;
  /** The heading of the "[[" list. */
  readonly linkToNote: string;
  /** The caption of a note link's hover card. */
  readonly linkedNote: string;
  readonly openNote: string;
  /** A linked note without a title. */
  readonly untitledNote: string;
  /** The context menu's section headings. */
  readonly formatting: string;
  readonly blockType: string;
  /** The callout picker's button. */
  readonly callout: string;
  /** The save dot's states. */
  readonly saved: string;
  readonly unsaved: string;
  readonly storageOffline: string;
  /** Mark type → its name; a mark not listed shows its type. */
  readonly markLabels: Readonly<Record<string, string>>;
  /** The interface's own (English) block type label → the host's name for it. */
  readonly blockTypeLabels: Readonly<Record<string, string>>;
  /** Highlight colour name → its name. */
  readonly highlightLabels: Readonly<Record<string, string>>;
  /** Callout variant → its name and what it is for. */
  readonly calloutLabels: Readonly<Record<string, string>>;
  readonly calloutDescriptions: Readonly<Record<string, string>>;
  /** The size of a folded group, counting the folded block: "3 blocks". */
  readonly foldedSize: (blocks: number) => string;
}

/** The interface's own English texts, used where no host set is provided. */
export const englishEditorTexts: EditorTexts = Object.freeze({
  placeholder: 'Start typing...',
  workAreaPlaceholder: 'Start writing your note...',
  linkToNote: 'Link to note',
  linkedNote: 'Linked note',
  openNote: 'Open note',
  untitledNote: 'Untitled note',
  formatting: 'Formatting',
  blockType: 'Block type',
  callout: 'Callout',
  saved: 'Saved',
  unsaved: 'Unsaved changes',
  storageOffline: 'Storage offline',
  markLabels: {},
  blockTypeLabels: {},
  highlightLabels: {},
  calloutLabels: {},
  calloutDescriptions: {},
  foldedSize: (blocks: number) => `${blocks} blocks`,
});

const EditorTextsContext = createContext<EditorTexts>(englishEditorTexts);

/** Gives the editor interface below it the host's texts. */
export function EditorTextsProvider({ texts, children }: { readonly texts: EditorTexts; readonly children: ReactNode }) {
  return <EditorTextsContext.Provider value={texts}>{children}</EditorTextsContext.Provider>;
}

/** The texts in effect: the host's set, or English without a provider. */
export function useEditorTexts(): EditorTexts {
  return useContext(EditorTextsContext);
}
