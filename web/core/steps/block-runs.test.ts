import { createDocument, serializeDocument, type Annotation, type Block, type NoteDocument } from '../model';
import { paragraph as para } from '../test-fixtures';
import { applySteps, deleteBlock, insertBlock, type Step } from '.';

// A run of block removals or insertions goes in one pass; it must give the
// document, the error and the undo that the same steps give one at a time.

const highlight = (id: string, from: string, to: string): Annotation => ({
  id,
  type: 'highlight',
  attrs: { color: 'green' },
  range: { anchor: { blockId: from, offset: 1 }, head: { blockId: to, offset: 2 } },
});

/** a0…a9 at the top level; a3 holds b0 (which holds c0) and b1; a6 holds b2. */
function tree(): NoteDocument {
  const blocks = Array.from({ length: 10 }, (_, i) => para(`a${i}`, `text ${i}`));
  blocks[3] = { ...blocks[3], type: 'blockquote', children: [para('b0', 'inner 0', { children: [para('c0', 'deep')] }), para('b1', 'inner 1')] };
  blocks[6] = { ...blocks[6], type: 'blockquote', children: [para('b2', 'inner 2')] };
  return {
    ...createDocument(blocks, 'd'),
    crossBlockAnnotations: [highlight('x0', 'a1', 'a2'), highlight('x1', 'a0', 'a9'), highlight('x2', 'c0', 'a8'), highlight('x3', 'a4', 'b2')],
  };
}

const text = (doc: NoteDocument) => serializeDocument(doc);

function oneAtATime(doc: NoteDocument, steps: Step[]): NoteDocument {
  return steps.reduce((current, step) => step.apply(current).doc, doc);
}

/** The undo of applied steps: their inverses, last first. */
const inverses = (steps: Step[], doc: NoteDocument) => steps.map((step) => step.invert(doc)).reverse();

describe('a run of block removals', () => {
  test.each([
    ['later blocks first, as a selection removes them', ['a8', 'a7', 'a6', 'a5', 'a4']],
    ['earlier blocks first', ['a2', 'a3', 'a4', 'a7']],
    ['in no order', ['a5', 'a1', 'a8', 'a2']],
    ['nested blocks, then the block that held them', ['a4', 'b1', 'c0', 'b0', 'a3', 'b2']],
    ['a nested block whose holder stays', ['b0', 'a9', 'a8']],
    ['every block', ['a9', 'a8', 'a7', 'a6', 'a5', 'a4', 'a3', 'a2', 'a1', 'a0']],
  ])('%s: the document and the undo of one at a time', (_name, ids) => {
    const doc = tree();
    const run = ids.map(deleteBlock);
    const single = ids.map(deleteBlock);
    const removed = applySteps(doc, run);
    expect(text(removed)).toBe(text(oneAtATime(doc, single)));
    // Blocks the run did not reach are the very objects of the document before.
    for (const block of removed.blocks) {
      const before = doc.blocks.find((b) => b.id === block.id)!;
      if (block.children.length === before.children.length) expect(block).toBe(before);
    }
    const undo = inverses(run, removed);
    expect(text(applySteps(removed, undo))).toBe(text(doc));
    expect(text(oneAtATime(removed, inverses(single, removed)))).toBe(text(doc));
    // Redo applies the same step objects again.
    expect(text(applySteps(applySteps(removed, undo), run))).toBe(text(removed));
  });

  test.each([
    ['a block named twice', ['a5', 'a5'], 'Block a5 not found'],
    ['a block inside one removed before it', ['a3', 'b0'], 'Block b0 not found'],
    ['a missing block', ['a1', 'zz'], 'Block zz not found'],
  ])('%s fails as one at a time does', (_name, ids, message) => {
    const doc = tree();
    expect(() => applySteps(doc, ids.map(deleteBlock))).toThrow(message);
    expect(() => oneAtATime(doc, ids.map(deleteBlock))).toThrow(message);
  });

  test('a document that holds an id twice gives what one at a time gives', () => {
    const doc = createDocument([para('a', '1'), para('b', '2'), para('a', '3'), para('c', '4')], 'd');
    const ids = ['a', 'c', 'a'];
    expect(text(applySteps(doc, ids.map(deleteBlock)))).toBe(text(oneAtATime(doc, ids.map(deleteBlock))));
  });
});

describe('a run of block insertions', () => {
  const fresh = (id: string, children: Block[] = []) => para(id, `new ${id}`, { children });

  test.each<[string, Array<[number, Block, string?]>]>([
    ['at rising places', [[1, fresh('n0')], [3, fresh('n1')], [99, fresh('n2')]]],
    ['at falling places', [[5, fresh('n0')], [2, fresh('n1')], [0, fresh('n2')]]],
    ['into nested lists and into blocks the run inserted', [[0, fresh('n0', [fresh('n1')]), 'a3'], [0, fresh('n2'), 'n0'], [0, fresh('n3'), 'n0'], [0, fresh('n4'), 'n1'], [4, fresh('n5')]]],
    ['an id the document holds, then a block into the first holder of that id', [[5, para('a1', 'again')], [0, fresh('n0'), 'a1']]],
  ])('%s: the document of one at a time', (_name, inserts) => {
    const doc = tree();
    const steps = () => inserts.map(([index, block, parent]) => insertBlock(index, block, parent));
    expect(text(applySteps(doc, steps()))).toBe(text(oneAtATime(doc, steps())));
  });

  test('a missing parent fails as one at a time does; inserted blocks are copies', () => {
    const doc = tree();
    const block = fresh('n0');
    const result = applySteps(doc, [insertBlock(0, block), insertBlock(1, fresh('n1'))]);
    block.content[0].text = 'changed afterwards';
    expect(result.blocks[0].content[0].text).toBe('new n0');
    expect(() => applySteps(doc, [insertBlock(0, fresh('n0')), insertBlock(0, fresh('n1'), 'gone')])).toThrow('Parent block gone not found');
  });
});
