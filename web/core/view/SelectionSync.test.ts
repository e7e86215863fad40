import type { DocPosition, DocRange, EditorSelection } from '../model/types';
import { SelectionSync } from './SelectionSync';

// A note of four one-word blocks; the page is given only the part of a selection inside blocks b and c.
const words = ['one', 'two', 'three', 'four'];
const ids = ['a', 'b', 'c', 'd'];

function mounted(selection: EditorSelection) {
  const container = document.createElement('div');
  const blockEls = new Map<string, HTMLElement>();
  ids.forEach((id, i) => {
    const element = document.createElement('div');
    element.setAttribute('data-block-id', id);
    element.textContent = words[i];
    container.append(element);
    blockEls.set(id, element);
  });
  document.body.replaceChildren(container);
  const editor = { selection, updateSelection: vi.fn() };
  const inside = (p: DocPosition): DocPosition => (p.blockId === 'a' ? { blockId: 'b', offset: 0 } : p.blockId === 'd' ? { blockId: 'c', offset: 5 } : p);
  const sync = new SelectionSync(container, editor, () => blockEls, (s): DocRange => ({ anchor: inside(s.anchor), head: inside(s.head) }));
  sync.syncToPage(selection);
  const text = (id: string) => blockEls.get(id)!.firstChild!;
  return { sync, text, editor };
}

const whole: EditorSelection = { anchor: { blockId: 'a', offset: 0 }, head: { blockId: 'd', offset: 4 }, isCollapsed: false };

describe('a page that shows a part of the selection', () => {
  test('holds the part and reads it back as the whole selection', () => {
    const { sync, text, editor } = mounted(whole);
    const page = document.getSelection()!;
    expect(sync.showsPart).toBe(true);
    expect([page.anchorNode, page.anchorOffset, page.focusNode, page.focusOffset]).toEqual([text('b'), 0, text('c'), 5]);
    sync.syncToEditor();
    expect(editor.updateSelection).not.toHaveBeenCalled();
  });

  test.each([
    ['the part as it is', ['b', 0, 'c', 5], { anchor: whole.anchor, head: whole.head }],
    ['the part the other way round', ['c', 5, 'b', 0], { anchor: whole.head, head: whole.anchor }],
    ['the part extended from its anchor', ['b', 0, 'c', 2], { anchor: whole.anchor, head: { blockId: 'c', offset: 2 } }],
    ['a range of its own', ['b', 1, 'c', 5], { anchor: { blockId: 'b', offset: 1 }, head: { blockId: 'c', offset: 5 } }],
    ['a caret on the part’s start', ['b', 0, 'b', 0], { anchor: { blockId: 'b', offset: 0 }, head: { blockId: 'b', offset: 0 } }],
  ] as const)('maps %s', (_name, [anchorId, anchorOffset, focusId, focusOffset], expected) => {
    const { sync, text } = mounted(whole);
    expect(sync.rangeOf({ node: text(anchorId), offset: anchorOffset }, { node: text(focusId), offset: focusOffset })).toEqual(expected);
  });

  test('shows a selection the part leaves whole as it is, and stops standing in for the old one', () => {
    const { sync, text } = mounted(whole);
    const inner: EditorSelection = { anchor: { blockId: 'b', offset: 1 }, head: { blockId: 'c', offset: 2 }, isCollapsed: false };
    sync.syncToPage(inner);
    expect(sync.showsPart).toBe(false);
    expect(sync.rangeOf({ node: text('b'), offset: 1 }, { node: text('c'), offset: 2 })).toEqual({ anchor: inner.anchor, head: inner.head });
  });
});
