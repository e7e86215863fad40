import type { Block, NoteDocument } from '../model/types';
import { DocumentView } from './DocumentView';
import { selectionClipboard } from './selectionClipboard';

function block(id: string, text: string, type = 'paragraph', attrs: Block['attrs'] = {}): Block {
  return { id, type, attrs, content: [{ text, marks: [] }], children: [], annotations: [] };
}

const note: NoteDocument = {
  id: 'd',
  version: 1,
  crossBlockAnnotations: [],
  blocks: [
    block('t0', 'First task', 'todo-item'),
    block('a', 'Alpha'),
    block('t1', 'Done', 'todo-item', { checked: true }),
    block('f', 'Folded', 'heading', { level: 2, collapsed: true, summary: 'Sum', collapseGroupIds: ['h'] }),
    block('h', 'Hidden', 'paragraph', { collapseGroupLeader: 'f' }),
    block('e', ''),
    block('z', 'two\nlines'),
  ],
};

/** The note drawn in groups of two blocks, as a long note is. */
function drawn() {
  const container = document.createElement('div');
  const view = new DocumentView({ grouping: { size: 2, groupFrom: 1, flatBelow: 1 } });
  view.syncDom(container, note);
  return view.getBlockEls();
}

describe('the clipboard content of a selection', () => {
  test.each([
    ['the whole note', { blockId: 't0', offset: 0 }, { blockId: 'z', offset: 9 }, 'First task\nAlpha\n\nDone\n\ntwo\nlines', ['t0', 'a', 't1', 'e', 'z']],
    ['from inside a checklist row', { blockId: 't0', offset: 6 }, { blockId: 'a', offset: 3 }, 'task\nAlp', ['t0', 'a']],
    ['starting on a folded block', { blockId: 'f', offset: 0 }, { blockId: 'e', offset: 0 }, '', ['e']],
    ['a checklist row after folded blocks only', { blockId: 'f', offset: 0 }, { blockId: 'z', offset: 3 }, '\ntwo', ['e', 'z']],
  ])('%s', (_name, start, end, text, ids) => {
    const content = selectionClipboard(note, drawn(), start, end)!;
    expect(content.text).toBe(text);
    const holder = document.createElement('div');
    holder.innerHTML = content.html;
    expect(Array.from(holder.querySelectorAll(':scope > [data-block-id]'), (el) => el.getAttribute('data-block-id'))).toEqual(ids);
  });

  test('keeps the marks and highlights of the drawn text in its markup', () => {
    const marked: NoteDocument = {
      ...note,
      blocks: [{ ...block('m', ''), content: [{ text: 'bold', marks: [{ type: 'bold' }] }, { text: ' plain', marks: [] }] }],
    };
    const container = document.createElement('div');
    const view = new DocumentView();
    view.syncDom(container, marked);
    const content = selectionClipboard(marked, view.getBlockEls(), { blockId: 'm', offset: 2 }, { blockId: 'm', offset: 7 })!;
    expect(content.text).toBe('ld pl');
    expect(content.html).toContain('<span style="font-weight: 700;">ld</span> pl');
  });

  test('gives nothing for an end whose block is gone', () => {
    expect(selectionClipboard(note, drawn(), { blockId: 'gone', offset: 0 }, { blockId: 'z', offset: 1 })).toBeUndefined();
  });
});
