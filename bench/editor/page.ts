// The bench page: an editor surface over a note of N paragraphs (?paragraphs=N)
// in one of four drawings (?mode=):
// - grouped: the view as the app mounts it (a long note's blocks in groups);
// - flat: every block a child of the editable element, however long the note;
// - full: flat, and every block rebuilt on every change;
// - page: a baseline of the browser's own cost: the paragraphs drawn flat once
//   and each key written straight into the caret's text node, no editor.
// `window.bench` records, from the event to the first task after the next
// frame (event to next paint): every keydown but of a modifier key in `latencies`, the opening of the
// note in `openMs`, and each `measurePaste` in `pasteMs`; from the event to the
// page settled (work it puts off to later frames included), every keydown in
// `settled`; and the time `syncDom` took for each drawing in `drawing`. The page wears the app's own stylesheet
// (web/styles), so the figures are those of the real editor surface.
import '../../web/styles/index.css';
import { EditorStateBinding } from '../../web/core/editor/EditorStateBinding';
import { createBlock, createDocument } from '../../web/core/model/document';
import { defaultEditorPlugins } from '../../web/core/plugins/defaults';
import { DocumentView } from '../../web/core/view/DocumentView';
import { mountDocumentView } from '../../web/core/view/mountEditorView';

const params = new URLSearchParams(location.search);
const paragraphs = Number(params.get('paragraphs') ?? '100');
const mode = params.get('mode') ?? 'grouped';

const nextTask = (callback: () => void) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = callback;
  channel.port2.postMessage(null);
};
/** Calls back with the time from `start` to the first task after the next frame. */
const untilPainted = (start: number, done: (ms: number) => void) =>
  requestAnimationFrame(() => nextTask(() => done(performance.now() - start)));
/** Frames closer together than this count as quiet. */
const QUIET_FRAME_MS = 34;
/**
 * Calls back with the time from `start` to the last frame that was not quiet,
 * once five quiet frames in a row follow it: work the page puts off to later
 * frames (laying out what a selection reaches) is counted.
 */
const untilSettled = (start: number, done: (ms: number) => void) => {
  let last = -1;
  let busyUntil = start;
  let quiet = 0;
  const frame = () => {
    const now = performance.now();
    if (last >= 0 && now - last < QUIET_FRAME_MS) quiet++;
    else {
      quiet = 0;
      busyUntil = now;
    }
    last = now;
    if (quiet >= 5) done(busyUntil - start);
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};

const openStart = performance.now();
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
const view = new DocumentView(mode === 'grouped' ? {} : { grouping: null });
// How long the view itself takes to draw each change.
const drawing: number[] = [];
const syncDom = view.syncDom.bind(view);
view.syncDom = (container, doc) => {
  const start = performance.now();
  syncDom(container, doc);
  drawing.push(performance.now() - start);
};
const mounted = mountDocumentView(view, element, editor, { binding });
element.focus();
mounted.render();
mounted.view.getBlockEls().get(middle.id)?.scrollIntoView({ block: 'center', behavior: 'instant' });
// The first drawing counts in the opening, not among the drawings of changes.
drawing.length = 0;

if (mode === 'full') editor.onDocChanged(() => mounted.view.invalidate());
if (mode === 'page') {
  mounted.destroy();
  const caretText = () => mounted.view.getBlockEls().get(middle.id)!.firstChild as Text;
  let caret = 10;
  const write = (text: string) => {
    const node = caretText();
    node.insertData(caret, text);
    caret += text.length;
    getSelection()?.setBaseAndExtent(node, caret, node, caret);
  };
  // Shortcuts (select all) are the page's own.
  element.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    write(event.key);
  });
  element.addEventListener('paste', (event) => {
    event.preventDefault();
    write(event.clipboardData?.getData('text/plain') ?? '');
  });
}

const latencies: number[] = [];
const settled: number[] = [];
/** Keys that only modify another: a shortcut is timed from its letter. */
const modifiers = new Set(['Control', 'Meta', 'Shift', 'Alt']);
window.addEventListener(
  'keydown',
  (event) => {
    if (modifiers.has(event.key)) return;
    untilPainted(event.timeStamp, (ms) => latencies.push(ms));
    untilSettled(event.timeStamp, (ms) => settled.push(ms));
  },
  true,
);

const pasteMs: number[] = [];
/** Pastes `lines` lines of plain text at the caret. */
function measurePaste(lines: number): void {
  const text = Array.from({ length: lines }, (_, i) => `Pasted paragraph ${i + 1}, a line of its own.`).join('\n');
  const data = new DataTransfer();
  data.setData('text/plain', text);
  const start = performance.now();
  element.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  untilPainted(start, (ms) => pasteMs.push(ms));
}

declare global {
  interface Window {
    bench: {
      latencies: number[];
      settled: number[];
      drawing: number[];
      pasteMs: number[];
      openMs: number | null;
      ready: boolean;
      textLength: () => number;
      /** Whether the Editor's selection (the page's in the page mode) holds the whole note. */
      selectedAll: () => boolean;
      measurePaste: (lines: number) => void;
      blockCount: () => number;
    };
  }
}
window.bench = {
  latencies,
  settled,
  drawing,
  pasteMs,
  openMs: null,
  ready: false,
  measurePaste,
  blockCount: () => editor.doc.blocks.length,
  selectedAll: () => {
    if (mode === 'page') return (getSelection()?.toString().length ?? 0) > 0;
    const { blocks } = editor.doc;
    const { anchor, head } = editor.selection;
    const last = blocks[blocks.length - 1];
    const end = last.content.reduce((n, r) => n + r.text.length, 0);
    return anchor.blockId === blocks[0].id && anchor.offset === 0 && head.blockId === last.id && head.offset === end;
  },
  textLength: () =>
    mode === 'page'
      ? (element.textContent ?? '').length
      : editor.doc.blocks.reduce((sum, b) => sum + b.content.reduce((n, r) => n + r.text.length, 0), 0),
};
untilPainted(openStart, (ms) => {
  window.bench.openMs = ms;
  window.bench.ready = true;
});
