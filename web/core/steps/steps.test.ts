import { createDocument, serializeDocument, type Annotation, type Block, type NoteDocument, type TextRun } from '../model';
import {
  AddAnnotationStep,
  AddMarkStep,
  DeleteBlockStep,
  DeleteTextStep,
  InsertBlockStep,
  InsertTextStep,
  MergeBlocksStep,
  RemoveAnnotationStep,
  SetBlockAttributesStep,
  SetBlockTypeStep,
  SplitBlockStep,
  TextMapping,
  TransactionBuilder,
  addAnnotation,
  addMark,
  deleteBlock,
  deleteText,
  insertBlock,
  insertText,
  invertTransaction,
  mergeBlocks,
  removeAnnotation,
  removeMark,
  setBlockAttributes,
  setBlockType,
  splitBlock,
  type Step,
} from '.';
import { collapsedSelection } from '../model';

const bold = { type: 'bold' };
const run = (text: string, ...marks: TextRun['marks']): TextRun => ({ text, marks });
const block = (id: string, text: string, extra: Partial<Block> = {}): Block => ({
  id,
  type: 'paragraph',
  attrs: {},
  content: [run(text)],
  children: [],
  annotations: [],
  ...extra,
});
const hl = (id: string, anchor: [string, number], head: [string, number], color = 'yellow'): Annotation => ({
  id,
  type: 'highlight',
  attrs: { color },
  range: { anchor: { blockId: anchor[0], offset: anchor[1] }, head: { blockId: head[0], offset: head[1] } },
});
const docOf = (blocks: Block[], cross: Annotation[] = []): NoteDocument => ({ ...createDocument(blocks, 'd'), crossBlockAnnotations: cross });

/** Applies the step, then its inverse, and checks the round trip gives back the JSON text exactly. */
function roundTrip(doc: NoteDocument, step: Step): NoteDocument {
  const before = serializeDocument(doc);
  const after = step.apply(doc).doc;
  expect(serializeDocument(doc)).toBe(before);
  expect(serializeDocument(step.invert(after).apply(after).doc)).toBe(before);
  return after;
}

describe('TextMapping', () => {
  it.each([
    ['another block', 'x', 5, 'right', 5],
    ['before the edit', 'a', 2, 'right', 2],
    ['at the edit, left', 'a', 3, 'left', 3],
    ['at the edit, right', 'a', 3, 'right', 5],
    ['after the edit', 'a', 7, 'left', 9],
  ] as const)('insertion of 2 at 3 keeps %s', (_name, blockId, offset, assoc, expected) => {
    expect(new TextMapping('a', 3, 2).map({ blockId, offset }, assoc).offset).toBe(expected);
  });

  it('maps a position inside a removed range to its start', () => {
    expect(new TextMapping('a', 3, -4).map({ blockId: 'a', offset: 5 }).offset).toBe(3);
    expect(new TextMapping('a', 3, -4).map({ blockId: 'a', offset: 9 }).offset).toBe(5);
  });
});

describe('text steps', () => {
  it('undo of a deletion of formatted text restores the marks', () => {
    const doc = docOf([block('a', '', { content: [run('ab'), run('cd', bold), run('ef', { type: 'italic' })] })]);
    const step = new DeleteTextStep('a', 1, 5);
    const after = roundTrip(doc, step);
    expect(after.blocks[0].content).toEqual([run('a'), run('f', { type: 'italic' })]);
    expect(step.invert(after).params).toMatchObject({ blockId: 'a', offset: 1, text: 'bcde' });
  });

  it('moves highlights with the text typed before them and gives them back on undo', () => {
    const doc = docOf([block('a', 'one word here', { annotations: [hl('h', ['a', 4], ['a', 8])] })]);
    const insert = new InsertTextStep('a', 0, 'XY');
    const typed = roundTrip(doc, insert);
    expect(typed.blocks[0].annotations[0].range).toEqual(hl('h', ['a', 6], ['a', 10]).range);

    const atStart = new InsertTextStep('a', 4, '__').apply(doc).doc;
    expect(atStart.blocks[0].annotations[0].range).toEqual(hl('h', ['a', 6], ['a', 10]).range);
    const atEnd = new InsertTextStep('a', 8, '__').apply(doc).doc;
    expect(atEnd.blocks[0].annotations[0].range).toEqual(hl('h', ['a', 4], ['a', 8]).range);

    const reversed = docOf([block('a', 'one word here', { annotations: [hl('h', ['a', 8], ['a', 4])] })]);
    const deleted = roundTrip(reversed, new DeleteTextStep('a', 0, 6));
    expect(deleted.blocks[0].annotations[0].range).toEqual(hl('h', ['a', 2], ['a', 0]).range);
  });

  it('moves the end of a cross-block highlight that lies in the edited block', () => {
    const doc = docOf([block('a', 'first'), block('b', 'second')], [hl('h', ['b', 3], ['a', 2])]);
    const after = roundTrip(doc, new InsertTextStep('a', 0, 'zz'));
    expect(after.crossBlockAnnotations[0].range).toEqual(hl('h', ['b', 3], ['a', 4]).range);
  });

  it('throws for a missing block and leaves the input alone', () => {
    const doc = docOf([block('a', 'x')]);
    expect(() => new InsertTextStep('nope', 0, 'y').apply(doc)).toThrow('Block nope not found');
    expect(() => new DeleteTextStep('nope', 0, 1).apply(doc)).toThrow('Block nope not found');
  });
});

describe('block steps', () => {
  it.each<[string, Block, number, Partial<Block>]>([
    ['a heading at its end', block('a', 'Title', { type: 'heading', attrs: { level: 2 } }), 5, { type: 'paragraph', attrs: {} }],
    ['a checked todo item', block('a', 'Buy', { type: 'todo-item', attrs: { checked: true, indent: 0 } }), 1,
      { type: 'todo-item', attrs: { checked: false, indent: 0 } }],
    ['a collapsed paragraph', block('a', 'Long text', { attrs: { collapsed: true, summary: 'Long' } }), 4, { type: 'paragraph', attrs: {} }],
  ])('splits %s', (_name, original, offset, expected) => {
    const step = new SplitBlockStep('a', offset, 'new');
    const after = roundTrip(docOf([original]), step);
    expect(after.blocks[1]).toMatchObject({ id: 'new', children: [], annotations: [], ...expected });
    expect(after.blocks[0].attrs).toEqual(original.attrs);
  });

  it('leaves a split highlight whole on the first block', () => {
    const doc = docOf([block('a', 'abcdef', { annotations: [hl('h', ['a', 1], ['a', 5])] })]);
    const after = new SplitBlockStep('a', 3, 'n').apply(doc).doc;
    expect(after.blocks[0].annotations).toHaveLength(1);
    expect(after.blocks[1].annotations).toEqual([]);
  });

  it('merges with the second block\'s highlight and undoes and redoes by id', () => {
    const doc = docOf([block('a', 'ab'), block('b', 'cd', { annotations: [hl('h', ['b', 0], ['b', 2])] })]);
    const merge = new MergeBlocksStep('a', 'b');
    const merged = roundTrip(doc, merge);
    expect(merged.blocks).toHaveLength(1);
    expect(merged.blocks[0].content).toEqual([run('abcd')]);
    expect(merged.blocks[0].annotations[0].range).toEqual(hl('h', ['a', 2], ['a', 4]).range);
    const undone = merge.invert(merged).apply(merged).doc;
    expect(undone.blocks.map((b) => b.id)).toEqual(['a', 'b']);
    expect(serializeDocument(merge.apply(undone).doc)).toBe(serializeDocument(merged));
  });

  it('undo of a merge restores a heading\'s type, attributes and children', () => {
    const heading = block('b', 'Head', { type: 'blockquote', attrs: { x: 1 }, children: [block('c', 'child')] });
    const doc = docOf([block('a', 'text', { attrs: { collapsed: true, summary: 's' } }), heading, block('z', 'end')]);
    const after = roundTrip(doc, new MergeBlocksStep('a', 'b'));
    expect(after.blocks.map((b) => b.id)).toEqual(['a', 'z']);
    expect(after.blocks[0].attrs).toEqual({});
  });

  it('re-points cross-block annotations that name the merged-away block', () => {
    const doc = docOf(
      [block('a', 'ab'), block('b', 'cd', { children: [] }), block('c', 'ef')],
      [hl('ab', ['a', 1], ['b', 1]), hl('bc', ['b', 1], ['c', 1])],
    );
    const after = roundTrip(doc, new MergeBlocksStep('a', 'b'));
    expect(after.blocks[0].annotations.map((a) => [a.id, a.range.head.offset])).toEqual([['ab', 3]]);
    expect(after.crossBlockAnnotations).toEqual([hl('bc', ['a', 3], ['c', 1])]);
  });

  it('drops cross-block annotations that name a removed block and restores them on undo', () => {
    const nested = block('b', 'B', { type: 'blockquote', children: [block('b1', 'child')] });
    const doc = docOf([block('a', 'A'), nested, block('c', 'C')], [hl('x', ['a', 0], ['b1', 2]), hl('y', ['a', 0], ['c', 1])]);
    const after = roundTrip(doc, new DeleteBlockStep('b'));
    expect(after.crossBlockAnnotations.map((a) => a.id)).toEqual(['y']);
    const merged = roundTrip(doc, new MergeBlocksStep('a', 'b'));
    expect(merged.crossBlockAnnotations.map((a) => a.id)).toEqual(['y']);
  });

  it('inserts a copy of a block, appending past the end, and fails for a missing parent', () => {
    const doc = docOf([block('a', '1'), block('b', '2'), block('c', '3')]);
    const inserted = block('n', 'new');
    const after = roundTrip(doc, new InsertBlockStep(99, inserted));
    expect(after.blocks.map((b) => b.id)).toEqual(['a', 'b', 'c', 'n']);
    expect(after.blocks[3]).not.toBe(inserted);
    expect(() => new InsertBlockStep(0, inserted, 'gone').apply(doc)).toThrow('Parent block gone not found');
    expect(() => new MergeBlocksStep('a', 'gone').apply(doc)).toThrow('Block not found for merge');
  });

  it('shares every untouched block with the previous version', () => {
    const doc = docOf([block('a', '1'), block('b', '2', { type: 'blockquote', children: [block('b1', 'x')] }), block('c', '3')]);
    const after = new InsertTextStep('b1', 0, 'y').apply(doc).doc;
    expect(after.blocks[0]).toBe(doc.blocks[0]);
    expect(after.blocks[2]).toBe(doc.blocks[2]);
    expect(after.blocks[1]).not.toBe(doc.blocks[1]);
    expect(doc.blocks[1].children[0].content).toEqual([run('x')]);
  });
});

describe('attribute, mark and annotation steps', () => {
  it('keeps collapse attributes through a type change and drops the others', () => {
    const doc = docOf([block('a', 't', { type: 'todo-item', attrs: { checked: true, collapsed: true, summary: 's' } })]);
    const after = roundTrip(doc, new SetBlockTypeStep('a', 'paragraph'));
    expect(after.blocks[0]).toMatchObject({ type: 'paragraph', attrs: { collapsed: true, summary: 's' } });
    expect(after.blocks[0].attrs).not.toHaveProperty('checked');
  });

  it('removes added attributes from the JSON text on undo', () => {
    const doc = docOf([block('a', 't', { attrs: { keep: 1 } })]);
    const after = roundTrip(doc, new SetBlockAttributesStep('a', { collapsed: true, summary: 'x' }));
    expect(after.blocks[0].attrs).toEqual({ keep: 1, collapsed: true, summary: 'x' });
  });

  it('inverts addMark by removing every mark of the type in the range', () => {
    const doc = docOf([block('a', '', { content: [run('ab'), run('cd', bold)] })]);
    const step = new AddMarkStep('a', 0, 4, bold);
    const after = step.apply(doc).doc;
    expect(step.invert(after).apply(after).doc.blocks[0].content).toEqual([run('abcd')]);
  });

  it('files annotations by their ends and removes them by id', () => {
    const doc = docOf([block('a', 'abc'), block('b', 'def')]);
    const inBlock = new AddAnnotationStep(hl('1', ['a', 0], ['a', 2]));
    const across = new AddAnnotationStep(hl('2', ['a', 1], ['b', 2]));
    const after = new AddAnnotationStep(hl('4', ['a', 1], ['a', 3])).apply(across.apply(roundTrip(doc, inBlock)).doc).doc;
    expect(after.blocks[0].annotations.map((a) => a.id)).toEqual(['1', '4']);
    expect(after.crossBlockAnnotations.map((a) => a.id)).toEqual(['2']);
    roundTrip(after, new RemoveAnnotationStep('1'));
    roundTrip(after, new RemoveAnnotationStep('2'));
    const missing = new RemoveAnnotationStep('zzz');
    expect(missing.apply(after).doc).toBe(after);
    expect(missing.invert(after)).toBe(missing);
    expect(new AddAnnotationStep(hl('3', ['gone', 0], ['gone', 1])).apply(doc).doc).toBe(doc);
  });
});

describe('step constructors', () => {
  it.each<[string, Step]>([
    ['insertText', insertText('a', 0, 'x')],
    ['deleteText', deleteText('a', 0, 1)],
    ['mergeBlocks', mergeBlocks('a', 'b')],
    ['splitBlock', splitBlock('a', 1, 'n')],
    ['addMark', addMark('a', 0, 1, bold)],
    ['removeMark', removeMark('a', 0, 1, 'bold')],
    ['deleteBlock', deleteBlock('a')],
    ['insertBlock', insertBlock(0, block('n', ''))],
    ['setBlockType', setBlockType('a', 'heading', { level: 1 })],
    ['setBlockAttributes', setBlockAttributes('a', { x: 1 })],
    ['addAnnotation', addAnnotation(hl('h', ['a', 0], ['a', 1]))],
    ['removeAnnotation', removeAnnotation('h')],
  ])('builds %s', (type, step) => {
    expect(step.type).toBe(type);
  });

  it('fixes the id of a split block when the step is built', () => {
    const step = splitBlock('a', 1);
    const doc = docOf([block('a', 'ab')]);
    expect(step.apply(doc).doc.blocks[1].id).toBe(step.apply(doc).doc.blocks[1].id);
  });
});

describe('transactions', () => {
  it('builds with copies and inverts in reverse order from history', () => {
    const selection = collapsedSelection('a', 0);
    const builder = new TransactionBuilder(selection).setMeta('undoable', false);
    builder.addStep(new InsertTextStep('a', 0, 'x')).addStep(new InsertTextStep('a', 1, 'y'));
    const transaction = builder.setSelection(collapsedSelection('a', 2)).build();
    builder.addStep(new InsertTextStep('a', 0, 'z'));
    expect(transaction.steps).toHaveLength(2);
    expect(transaction.metadata).toMatchObject({ source: 'user', undoable: false, custom: {} });

    let doc = docOf([block('a', '')]);
    for (const step of transaction.steps) doc = step.apply(doc).doc;
    const inverse = invertTransaction(transaction, doc, collapsedSelection('a', 2));
    expect(inverse.steps.map((s) => s.params)).toEqual([
      { blockId: 'a', from: 1, to: 2 },
      { blockId: 'a', from: 0, to: 1 },
    ]);
    expect(inverse.metadata).toMatchObject({ source: 'history', undoable: false });
    expect(inverse.selectionAfter).toBe(selection);
    expect(inverse.id).not.toBe(transaction.id);
  });
});
