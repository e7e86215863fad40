// Engine timings on generated notes: one keystroke at the end, one Enter in
// the middle, one undo, and the plain text of the whole note.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Editor } from '../../web/core/editor';
import { collapsedSelection, type Annotation, type Block, type NoteDocument } from '../../web/core/model';
import { defaultEditorPlugins } from '../../web/core/plugins';
import { extractPlainText } from '../../web/core/text';

const SIZES = [100, 1_000, 10_000];
const ROUNDS = 300;
const WARMUP = 50;

const WORDS = ['morning', 'notes', 'about', 'the', 'project', 'and', 'a', 'walk', 'in', 'the', 'park', 'today'];

function paragraph(i: number): Block {
  const text = Array.from({ length: 10 }, (_, k) => WORDS[(i + k) % WORDS.length]).join(' ');
  const id = `b${i}`;
  const content =
    i % 5 === 0
      ? [
          { text: text.slice(0, 8), marks: [] },
          { text: text.slice(8, 20), marks: [{ type: 'bold' }] },
          { text: text.slice(20), marks: [] },
        ]
      : [{ text, marks: [] }];
  const annotations: Annotation[] =
    i % 7 === 0
      ? [{ id: `h${i}`, type: 'highlight', attrs: { color: 'green' }, range: { anchor: { blockId: id, offset: 2 }, head: { blockId: id, offset: 12 } } }]
      : [];
  return { id, type: 'paragraph', attrs: {}, content, children: [], annotations };
}

function generate(size: number): NoteDocument {
  const blocks = Array.from({ length: size }, (_, i) => paragraph(i));
  const cross: Annotation[] = [];
  for (let i = 3; i + 1 < size; i += 50) {
    cross.push({
      id: `x${i}`,
      type: 'highlight',
      attrs: { color: 'blue' },
      range: { anchor: { blockId: `b${i}`, offset: 5 }, head: { blockId: `b${i + 1}`, offset: 4 } },
    });
  }
  return { id: 'bench', version: 1, blocks, crossBlockAnnotations: cross };
}

function stats(samples: number[]): { median: number; p95: number } {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95) };
}

function time(action: () => unknown): number {
  const start = performance.now();
  action();
  return performance.now() - start;
}

interface Row {
  blocks: number;
  operation: string;
  median: number;
  p95: number;
}

/** Median and p95 of `action` over the rounds, after a warm-up. */
function sample(action: () => unknown, prepare: () => void = () => {}): { median: number; p95: number } {
  const samples: number[] = [];
  for (let round = 0; round < WARMUP + ROUNDS; round++) {
    prepare();
    const elapsed = time(action);
    if (round >= WARMUP) samples.push(elapsed);
  }
  return stats(samples);
}

function measure(size: number): Row[] {
  const editor = new Editor({ doc: generate(size), plugins: defaultEditorPlugins() });
  const middleId = `b${Math.floor(size / 2)}`;
  const typeAtEnd = sample(
    () => editor.dispatch({ type: 'insertText', params: { text: 'x' }, source: 'user' }),
    () => {
      const end = editor.doc.blocks[editor.doc.blocks.length - 1];
      const length = end.content.reduce((sum, run) => sum + run.text.length, 0);
      editor.updateSelection(collapsedSelection(end.id, length));
    },
  );
  // Each split is undone right away, so the note keeps its size.
  const splits: number[] = [];
  const undos: number[] = [];
  for (let round = 0; round < WARMUP + ROUNDS; round++) {
    editor.updateSelection(collapsedSelection(middleId, 10));
    const split = time(() => editor.dispatch({ type: 'splitBlock', params: {}, source: 'user' }));
    const undo = time(() => editor.undo());
    if (round < WARMUP) continue;
    splits.push(split);
    undos.push(undo);
  }
  const plain = sample(() => extractPlainText(editor.doc));
  editor.destroy();
  return [
    { blocks: size, operation: 'insertText at end', ...typeAtEnd },
    { blocks: size, operation: 'splitBlock in middle', ...stats(splits) },
    { blocks: size, operation: 'undo (of the split)', ...stats(undos) },
    { blocks: size, operation: 'extractPlainText', ...plain },
  ];
}

const rows = SIZES.flatMap(measure);
const fmt = (ms: number) => ms.toFixed(3).padStart(9);
const table = [
  `| blocks | operation            |  median ms |     p95 ms |`,
  `|-------:|:---------------------|-----------:|-----------:|`,
  ...rows.map((r) => `| ${String(r.blocks).padStart(6)} | ${r.operation.padEnd(20)} | ${fmt(r.median)}  | ${fmt(r.p95)}  |`),
].join('\n');
console.log(table);
const outDir = process.argv[2];
if (outDir) {
  writeFileSync(join(outDir, 'engine.md'), `${table}\n`);
  writeFileSync(join(outDir, 'engine.json'), `${JSON.stringify(rows, null, 2)}\n`);
}
