// The bench page: an editor surface over a note of N paragraphs (?paragraphs=N),
// drawn incrementally or rebuilt in full on every change (?mode=full); or, for
// a baseline of the browser's own cost (?mode=page), the same paragraphs drawn
// once and each key written straight into the caret's text node. Every
// keydown records the time from the key event to the first task after the next
// frame, i.e. keystroke to next paint, in `window.bench.latencies`; every
// drawing of a change records the time `syncDom` took in `window.bench.drawing`.
// The page wears the app's own stylesheet (web/styles), so the figures are those
// of the real editor surface.
import '../../web/styles/index.css';
import { EditorStateBinding } from '../../web/core/editor/EditorStateBinding';
import { createBlock, createDocument } from '../../web/core/model/document';
import { defaultEditorPlugins } from '../../web/core/plugins/defaults';
import { mountEditorView } from '../../web/core/view/mountEditorView';

const params = new URLSearchParams(location.search);
const paragraphs = Number(params.get('paragraphs') ?? '100');
const mode = params.get('mode') ?? 'incremental';

const blocks = Array.from({ length: paragraphs }, (_, i) =>
  createBlock('paragraph', [{ text: `Paragraph ${i + 1}: a line of a long note, long enough to wrap once in the page, whatever the width of the column.`, marks: [] }]),
);
const binding = new EditorStateBinding({ initialDoc: createDocument(blocks), plugins: defaultEditorPlugins() });
const editor = binding.editor;
const element = document.getElementById('editable') as HTMLElement;
const middle = blocks[Math.floor(paragraphs / 2)];
editor.updateSelection({
  anchor: { blockId: middle.id, offset: 10 },
  head: { blockId: middle.id, offset: 10 },
  isCollapsed: true,
});
const mounted = mountEditorView(element, editor, { binding });
if (mode === 'full') editor.onDocChanged(() => mounted.view.invalidate());
if (mode === 'page') {
  mounted.destroy();
  element.addEventListener('keydown', (event) => {
    event.preventDefault();
    const text = mounted.view.getBlockEls().get(middle.id)!.firstChild as Text;
    text.insertData(10, event.key);
    getSelection()?.setBaseAndExtent(text, 11, text, 11);
  });
}

// How long the view itself takes to draw each change.
const drawing: number[] = [];
const view = mounted.view;
const syncDom = view.syncDom.bind(view);
view.syncDom = (container, doc) => {
  const start = performance.now();
  syncDom(container, doc);
  drawing.push(performance.now() - start);
};

const latencies: number[] = [];
const nextTask = (callback: () => void) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = callback;
  channel.port2.postMessage(null);
};
window.addEventListener(
  'keydown',
  (event) => {
    const start = event.timeStamp;
    requestAnimationFrame(() => nextTask(() => latencies.push(performance.now() - start)));
  },
  true,
);

element.focus();
mounted.render();
mounted.view.getBlockEls().get(middle.id)?.scrollIntoView({ block: 'center', behavior: 'instant' });
declare global {
  interface Window {
    bench: { latencies: number[]; drawing: number[]; ready: boolean; textLength: () => number };
  }
}
window.bench = {
  latencies,
  drawing,
  ready: true,
  textLength: () =>
    mode === 'page'
      ? (element.textContent ?? '').length
      : editor.doc.blocks.reduce((sum, b) => sum + b.content.reduce((n, r) => n + r.text.length, 0), 0),
};
