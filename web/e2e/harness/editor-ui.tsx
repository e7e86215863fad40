// A React page that assembles the editor interface the way the workspace
// does, for the browser tests: a header with the format button, highlighter,
// callout picker and sheet button around one NoteEditorProvider with
// EditorContent. `window.uiHarness` loads documents, reads the editor and
// counts renders with React's Profiler.
import '../../styles/index.css';
import { Profiler, StrictMode, useCallback, useEffect, useState, type ProfilerOnRenderCallback } from 'react';
import { createRoot } from 'react-dom/client';
import type { EditorSelection, EditorStateBinding, HighlightModeBinding, NoteDocument } from '../../core';
import {
  CalloutPicker,
  ChromeProvider,
  EditorContent,
  FormatMenuButton,
  MarkerButton,
  NoteEditorProvider,
  russianCalloutDescriptions,
  russianCalloutLabels,
  StyleSheetPanel,
  useEditorState,
  useKovEditor,
  useTouchLayout,
  type NotePreview,
} from '../../editor-ui';

const notes = [
  { id: 'note-plugins', title: 'Plugin System' },
  { id: 'note-plans', title: 'Planning' },
  { id: 'note-diary', title: 'Diary' },
];

const previews: Record<string, NotePreview> = {
  'note-plans': { id: 'note-plans', title: 'Planning for May', preview: 'Seeds, soil and a long list of things to plant before the rain.' },
};

const renders: Record<string, number> = {};
const countRender: ProfilerOnRenderCallback = (id, phase) => {
  if (phase !== 'mount') renders[id] = (renders[id] ?? 0) + 1;
};

let bindings: { state: EditorStateBinding; highlight: HighlightModeBinding } | null = null;
let loadDocument: (doc: NoteDocument, selection?: EditorSelection) => void = () => {};

/** Hands the bindings of the mounted editor to the harness object. */
function ExposeBindings({ selection }: { readonly selection?: EditorSelection }) {
  const value = useKovEditor();
  useEffect(() => {
    bindings = value;
    if (selection) value.state.editor.updateSelection(selection);
  }, [value, selection]);
  return null;
}

/** A view that reads the editor state, as the header's pieces of the workspace do. */
function StatusLine() {
  const state = useEditorState();
  return (
    <div className="text-xs text-ink-soft" data-testid="status">
      {state.getBlockType()} · {state.canUndo ? 'undo' : 'no undo'}
    </div>
  );
}

const emptyDoc: NoteDocument = {
  id: 'doc',
  version: 1,
  blocks: [{ id: 'a', type: 'paragraph', attrs: {}, content: [{ text: '', marks: [] }], children: [], annotations: [] }],
  crossBlockAnnotations: [],
};

function Workspace() {
  const touchLayout = useTouchLayout();
  const [loaded, setLoaded] = useState<{ key: number; doc: NoteDocument; selection?: EditorSelection }>({ key: 0, doc: emptyDoc });
  const [sheetOpen, setSheetOpen] = useState(false);
  useEffect(() => {
    renders.workspace = (renders.workspace ?? 0) + 1;
  });
  useEffect(() => {
    loadDocument = (doc, selection) => setLoaded((was) => ({ key: was.key + 1, doc, selection }));
  }, []);

  const onDocumentChange = useCallback((doc: NoteDocument) => {
    uiHarness.reports.push(doc.version);
  }, []);
  const noteSearch = useCallback((query: string) => notes.filter((n) => n.title.toLowerCase().includes(query.toLowerCase())), []);
  const notePreview = useCallback((id: string) => new Promise<NotePreview | null>((resolve) => setTimeout(() => resolve(previews[id] ?? null), 50)), []);
  const onNoteNavigate = useCallback((id: string) => uiHarness.navigated.push(id), []);

  return (
    <ChromeProvider value={{ runtime: 'browser', touchLayout, chromeMode: 'immersive' }}>
      <NoteEditorProvider key={loaded.key} initialDoc={loaded.doc} onDocumentChange={onDocumentChange} noteSearch={noteSearch} onNoteNavigate={onNoteNavigate}>
        <ExposeBindings selection={loaded.selection} />
        <div className="flex h-dvh flex-col bg-paper">
          <header className="flex items-center gap-2 border-b border-border-dim px-4 py-2">
            <Profiler id="format-button" onRender={countRender}>
              <FormatMenuButton />
            </Profiler>
            <Profiler id="marker" onRender={countRender}>
              <MarkerButton placement="below" variant="surface" />
            </Profiler>
            <Profiler id="callout-picker" onRender={countRender}>
              <CalloutPicker triggerLabel="Блок" variantLabels={russianCalloutLabels} variantDescriptions={russianCalloutDescriptions} />
            </Profiler>
            <button type="button" className="rounded-lg px-2 text-sm" onClick={() => setSheetOpen(true)}>
              Aa
            </button>
            <Profiler id="status" onRender={countRender}>
              <StatusLine />
            </Profiler>
          </header>
          <main className="flex min-h-0 flex-1 flex-col overflow-y-auto">
            <Profiler id="surface" onRender={countRender}>
              <EditorContent className="flex-1" placeholder="Начните писать…" noteSearch={noteSearch} notePreview={notePreview} onNoteNavigate={onNoteNavigate} />
            </Profiler>
          </main>
          <footer className="flex h-12 shrink-0 items-center gap-2 border-t border-border-dim px-4">
            <CalloutPicker className="ml-auto" triggerLabel="Низ" placement="below" />
          </footer>
        </div>
        <StyleSheetPanel open={sheetOpen} onClose={() => setSheetOpen(false)} touchLayout={touchLayout} />
      </NoteEditorProvider>
    </ChromeProvider>
  );
}

const uiHarness = {
  renders,
  reports: [] as number[],
  navigated: [] as string[],
  /** Mounts a new editor on the document (JSON text), with the selection where given. */
  load(docJson: string, selection?: EditorSelection) {
    uiHarness.reports.length = 0;
    uiHarness.navigated.length = 0;
    bindings = null;
    loadDocument(JSON.parse(docJson) as NoteDocument, selection);
  },
  get ready() {
    return bindings !== null;
  },
  /** Sets the editor's selection, as a pointer or keyboard selection would. */
  select(selection: EditorSelection) {
    bindings?.state.editor.updateSelection(selection);
  },
  resetRenders() {
    for (const key of Object.keys(renders)) delete renders[key];
  },
  state() {
    if (!bindings) return null;
    const { state, highlight } = bindings;
    return { doc: state.doc, selection: state.selection, highlight: { active: highlight.active, color: highlight.color } };
  },
};

declare global {
  interface Window {
    uiHarness: typeof uiHarness;
  }
}
window.uiHarness = uiHarness;

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Workspace />
  </StrictMode>,
);
