import { collapsedSelection, createDocument, type Block, type EditorSelection } from '../model';
import { Editor } from '../editor';
import { defaultEditorPlugins } from '../plugins';
import { collapseGroupRoot, summarizeText } from '.';
import { paragraph as para } from '../test-fixtures';

const across = (from: string, to: string): EditorSelection => ({
  anchor: { blockId: from, offset: 0 },
  head: { blockId: to, offset: 1 },
  isCollapsed: false,
});
function setup(blocks: Block[], selection: EditorSelection) {
  const editor = new Editor({ doc: createDocument(blocks, 'd'), selection, plugins: defaultEditorPlugins() });
  const fold = () => editor.dispatch({ type: 'toggleCollapse', params: {}, source: 'user' });
  const attrs = () => Object.fromEntries(editor.doc.blocks.map((b) => [b.id, JSON.parse(JSON.stringify(b.attrs))]));
  return { editor, fold, attrs };
}

describe('summaries', () => {
  it.each([
    ['short', 'short text', 'short text'],
    ['exactly 80', 'x'.repeat(80), 'x'.repeat(80)],
    ['long', 'y'.repeat(100), `${'y'.repeat(80)}…`],
    ['cut in spaces', `${'z'.repeat(77)}     tail`, `${'z'.repeat(77)}…`],
  ])('summarizes %s text', (_name, text, expected) => {
    expect(summarizeText(text)).toBe(expected);
  });

  it.each([
    [{ collapseGroupIds: ['m'] }, 'a'],
    [{ collapsed: true, collapseGroupLeader: 'lead' }, 'lead'],
    [{ collapsed: true }, 'a'],
    [{}, undefined],
  ])('finds the group root of %o', (attrs, root) => {
    expect(collapseGroupRoot(para('a', 'x', { attrs }))).toBe(root);
  });
});

describe('toggleCollapse', () => {
  it('folds one block with a summary and unfolds it again', () => {
    const { editor, fold, attrs } = setup([para('a', 'w'.repeat(100))], collapsedSelection('a', 50));
    expect(fold()).toBe(true);
    expect(attrs().a).toEqual({ collapsed: true, summary: `${'w'.repeat(80)}…` });
    expect(editor.selection).toEqual(collapsedSelection('a', 0));
    fold();
    expect(attrs().a).toEqual({});
  });

  it('does not fold a block shorter than 2 characters', () => {
    const { fold, editor } = setup([para('a', 'a')], collapsedSelection('a', 0));
    expect(fold()).toBe(false);
    expect(editor.doc.version).toBe(1);
  });

  it('folds a group led by the first long block, skipping short ones, and one undo refolds after unfolding', () => {
    const { editor, fold, attrs } = setup([para('a', 'Intro'), para('b', ''), para('c', 'Body')], across('a', 'c'));
    fold();
    expect(attrs()).toEqual({
      a: { collapsed: true, summary: 'Intro · Body', collapseGroupIds: ['c'] },
      b: {},
      c: { collapsed: true, collapseGroupLeader: 'a' },
    });
    editor.updateSelection(collapsedSelection('a', 0));
    fold();
    expect(attrs()).toEqual({ a: {}, b: {}, c: {} });
    editor.undo();
    expect(attrs().c).toEqual({ collapsed: true, collapseGroupLeader: 'a' });
  });

  it('folds a lone long block of a selection without group ids', () => {
    const { fold, attrs } = setup([para('a', 'Long enough'), para('b', 'x')], across('a', 'b'));
    fold();
    expect(attrs()).toEqual({ a: { collapsed: true, summary: 'Long enough' }, b: {} });
  });

  it('unfolds and folds nothing when the selection holds a folded leader and an open block', () => {
    const leader = para('a', 'Lead', { attrs: { collapsed: true, summary: 'Lead · M', collapseGroupIds: ['m'] } });
    const member = para('m', 'Member', { attrs: { collapsed: true, collapseGroupLeader: 'a' } });
    const { fold, attrs } = setup([leader, member, para('z', 'Open text')], across('a', 'z'));
    fold();
    expect(attrs()).toEqual({ a: {}, m: {}, z: {} });
  });

  it('keeps a folded heading folded when it becomes a paragraph', () => {
    const { editor, attrs } = setup([para('h', 'Title', { type: 'heading', attrs: { level: 1, collapsed: true, summary: 'Title' } })], collapsedSelection('h', 0));
    editor.dispatch({ type: 'setBlockType', params: { blockType: 'paragraph' }, source: 'user' });
    expect(attrs().h).toEqual({ collapsed: true, summary: 'Title' });
  });
});
