// A page that mounts an Editor with the default plugins on an editable
// element, for the browser tests. `window.harness` loads documents and reports
// the document, the Editor's selection and the page's caret.
// The app's stylesheet under the harness's own fixed sizes (editor.css, unlayered, so it wins).
import '../../styles/index.css';
import type { Editor } from '../../core/editor/Editor';
import { EditorStateBinding } from '../../core/editor/EditorStateBinding';
import type { DocPosition, EditorSelection, NoteDocument } from '../../core/model/types';
import { defaultEditorPlugins } from '../../core/plugins/defaults';
import { mountEditorView, type MountedEditorView } from '../../core/view/mountEditorView';
import { positionFromDomPoint } from '../../core/view/positionMapping';

const notes = [
  { id: 'note-plugins', title: 'Plugin System' },
  { id: 'note-plans', title: 'Planning' },
  { id: 'note-diary', title: 'Diary' },
];

const element = document.getElementById('editable') as HTMLElement;
let binding: EditorStateBinding;
let editor: Editor;
let mounted: MountedEditorView;

function pageSelection(): { anchor: DocPosition; head: DocPosition } | null {
  const selection = document.getSelection();
  if (!selection || !selection.anchorNode || !selection.focusNode) return null;
  const blockEls = mounted.view.getBlockEls();
  const anchor = positionFromDomPoint(element, blockEls, selection.anchorNode, selection.anchorOffset);
  const head = positionFromDomPoint(element, blockEls, selection.focusNode, selection.focusOffset);
  return anchor && head ? { anchor, head } : null;
}

const harness = {
  navigated: [] as string[],
  /** Mounts a new Editor on the document (JSON text), with the caret where given. */
  load(docJson: string, selection?: EditorSelection) {
    mounted?.destroy();
    binding?.destroy();
    element.replaceChildren();
    harness.navigated = [];
    binding = new EditorStateBinding({ initialDoc: JSON.parse(docJson) as NoteDocument, plugins: defaultEditorPlugins() });
    editor = binding.editor;
    if (selection) editor.updateSelection(selection);
    mounted = mountEditorView(element, editor, {
      binding,
      noteSearch: (query) => notes.filter((n) => n.title.toLowerCase().includes(query.toLowerCase())),
      onNoteNavigate: (id) => harness.navigated.push(id),
    });
    element.focus();
    mounted.render();
  },
  state() {
    return {
      doc: editor.doc,
      selection: editor.selection,
      page: pageSelection(),
      canUndo: editor.canUndo,
      trigger: mounted.trigger.state,
    };
  },
  setToolMode(mode: string, color = 'yellow') {
    editor.setHighlightColor(color);
    editor.setToolMode(mode);
  },
  get editor() {
    return editor;
  },
};

declare global {
  interface Window {
    harness: typeof harness;
  }
}
window.harness = harness;
