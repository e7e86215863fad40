import { cloneDocument } from '../model/document';
import type { Annotation, Block, NoteDocument } from '../model/types';
import { DocumentView } from './DocumentView';

function block(id: string, text: string, type = 'paragraph', attrs: Block['attrs'] = {}, annotations: Annotation[] = []): Block {
  return { id, type, attrs, content: [{ text, marks: [] }], children: [], annotations };
}

function doc(...blocks: Block[]): NoteDocument {
  return { id: 'd', version: 1, blocks, crossBlockAnnotations: [] };
}

const replace = (d: NoteDocument, id: string, change: (b: Block) => Block): NoteDocument => ({
  ...d,
  blocks: d.blocks.map((b) => (b.id === id ? change(b) : b)),
});

afterEach(() => vi.useRealTimers());

describe('incremental drawing', () => {
  // Each step is a new document; half of them are deep copies, as the editor makes them.
  const steps: Array<(d: NoteDocument) => NoteDocument> = [
    (d) => replace(d, 'b', (b) => ({ ...b, content: [{ text: 'Bravo!', marks: [{ type: 'bold' }] }] })),
    (d) => cloneDocument(replace(d, 'a', (b) => ({ ...b, type: 'heading', attrs: { level: 2 } }))),
    (d) => replace(d, 'a', (b) => ({ ...b, attrs: { level: 3 } })),
    (d) => replace(d, 'c', (b) => ({ ...b, type: 'todo-item', attrs: { checked: false } })),
    (d) => cloneDocument(replace(d, 'c', (b) => ({ ...b, attrs: { checked: true } }))),
    (d) => ({
      ...d,
      blocks: d.blocks.map((b) =>
        b.id === 'b'
          ? { ...b, attrs: { collapsed: true, summary: 'Bravo · Charlie · Delta', collapseGroupIds: ['c', 'd'] } }
          : b.id === 'c' || b.id === 'd'
            ? { ...b, attrs: { ...b.attrs, collapsed: true, collapseGroupLeader: 'b' } }
            : b,
      ),
    }),
    (d) => cloneDocument(replace(d, 'a', (b) => ({ ...b, content: [{ text: 'Alpha.', marks: [] }] }))), // the folded line is still animating
    (d) => cloneDocument({ ...d, blocks: d.blocks.filter((b) => b.id !== 'd') }), // the badge counts one member less
    (d) => ({
      ...d,
      blocks: d.blocks.map((b) => (b.id === 'b' || b.id === 'c' ? { ...b, attrs: b.id === 'c' ? { checked: true } : {} } : b)),
    }),
    (d) => ({ ...d, blocks: [d.blocks[2], d.blocks[0], d.blocks[1], block('e', 'Echo', 'callout', { variant: 'tip' })] }),
    (d) => replace(d, 'e', (b) => ({ ...b, attrs: { variant: 'bogus' }, annotations: [{ id: 'h', type: 'highlight', attrs: { color: 'blue' }, range: { anchor: { blockId: 'e', offset: 1 }, head: { blockId: 'e', offset: 3 } } }] })),
    (d) => cloneDocument(d),
  ];

  test('gives after every change exactly the page of a full rebuild', () => {
    vi.useFakeTimers();
    const incremental = new DocumentView();
    const full = new DocumentView();
    const [x, y] = [document.createElement('div'), document.createElement('div')];
    let current = doc(block('a', 'Alpha'), block('b', 'Bravo'), block('c', 'Charlie'), block('d', 'Delta'));
    incremental.syncDom(x, current);
    full.syncDom(y, current);
    for (const [i, step] of steps.entries()) {
      current = step(current);
      incremental.syncDom(x, current);
      full.invalidate();
      full.syncDom(y, current);
      expect(x.innerHTML, `after step ${i}`).toBe(y.innerHTML);
      vi.advanceTimersByTime(i % 2 === 0 ? 300 : 100);
      expect(x.innerHTML, `timers after step ${i}`).toBe(y.innerHTML);
    }
    expect(x.querySelector('.kov-callout-info .kov-highlight')?.textContent).toBe('ch');
  });

  test('an unchanged block keeps its nodes when the document is copied; a changed one is rebuilt', () => {
    const view = new DocumentView();
    const container = document.createElement('div');
    const first = doc(block('a', 'Alpha'), block('b', 'Bravo'));
    view.syncDom(container, first);
    const [aText, bText] = [view.getBlockEls().get('a')!.firstChild, view.getBlockEls().get('b')!.firstChild];
    view.syncDom(container, cloneDocument(replace(first, 'b', (b) => ({ ...b, content: [{ text: 'Bravo!', marks: [] }] }))));
    expect(view.getBlockEls().get('a')!.firstChild).toBe(aText);
    expect(view.getBlockEls().get('b')!.firstChild).not.toBe(bText);
    expect(container.textContent).toBe('AlphaBravo!');
    view.invalidate(['a']);
    view.syncDom(container, cloneDocument(first));
    expect(view.getBlockEls().get('a')!.firstChild).not.toBe(aText);
  });
});

describe('block elements', () => {
  test('tags, classes and attributes by type; children are not drawn', () => {
    const view = new DocumentView();
    const container = document.createElement('div');
    const nested = { ...block('q', 'quote', 'blockquote'), children: [block('child', 'inner')] };
    view.syncDom(
      container,
      doc(block('h', 'H', 'heading', { level: 'x' }), block('h9', 'H', 'heading', { level: 9 }), block('c', 'x', 'code'), nested, block('e', '', 'callout', { variant: 'warning' })),
    );
    expect(Array.from(container.children, (el) => [el.tagName, el.getAttribute('data-block-type'), el.className])).toEqual([
      ['H1', 'heading', 'kov-block kov-block-heading kov-soft-transition kov-block-entering'],
      ['H6', 'heading', 'kov-block kov-block-heading kov-soft-transition kov-block-entering'],
      ['PRE', 'code', 'kov-block kov-block-code kov-soft-transition kov-block-entering'],
      ['BLOCKQUOTE', 'blockquote', 'kov-block kov-block-blockquote kov-soft-transition kov-block-entering'],
      ['DIV', 'callout', 'kov-block kov-block-callout kov-soft-transition kov-callout kov-callout-warning kov-block-entering'],
    ]);
    expect(container.querySelector('[data-block-id="child"]')).toBeNull();
    expect(container.lastElementChild!.innerHTML).toBe('<br>');
  });

  test('the checklist row: a pressed box and the struck text', () => {
    const view = new DocumentView();
    const container = document.createElement('div');
    view.syncDom(container, doc(block('t', 'Milk', 'todo-item', { checked: true })));
    const button = container.querySelector('button')!;
    expect(button.outerHTML).toBe(
      '<button type="button" contenteditable="false" class="kov-todo-checkbox" data-block-id="t" aria-pressed="true" aria-label="Вернуть пункт">' +
        '<span class="kov-todo-box" aria-hidden="true"><svg viewBox="0 0 16 16" focusable="false" class="kov-todo-check">' +
        '<path d="M3.4 8.2 6.5 11.2 12.8 4.8" fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"></path>' +
        '</svg></span></button>',
    );
    expect(container.querySelector('.kov-todo-content')!.outerHTML).toBe('<span class="kov-todo-content kov-todo-checked">Milk</span>');
  });

  test('folding: the leader shows one line with its badge, members hide; unfolding animates both', () => {
    vi.useFakeTimers();
    const view = new DocumentView();
    const container = document.createElement('div');
    const open = doc(block('a', 'Intro'), block('b', 'Body'), block('c', 'End'));
    view.syncDom(container, open);
    vi.advanceTimersByTime(420);
    expect(container.querySelector('.kov-block-entering')).toBeNull();

    view.syncDom(container, {
      ...open,
      blocks: [
        block('a', 'Intro', 'paragraph', { collapsed: true, summary: 'Intro · Body', collapseGroupIds: ['b', 'c'] }),
        block('b', 'Body', 'paragraph', { collapsed: true, collapseGroupLeader: 'a' }),
        block('c', 'End', 'paragraph', { collapsed: true, collapseGroupLeader: 'a' }),
      ],
    });
    const [a, b] = [view.getBlockEls().get('a')!, view.getBlockEls().get('b')!];
    expect(a.innerHTML).toBe(
      '<span class="kov-collapsed-wrapper"><span class="kov-collapsed-icon">▸</span><span class="kov-collapsed-text">Intro · Body</span><span class="kov-collapsed-badge">3 blocks</span></span>',
    );
    expect(a.className).toBe('kov-block kov-block-paragraph kov-soft-transition kov-block-collapsed kov-state-transition');
    expect([a.getAttribute('contenteditable'), b.getAttribute('contenteditable'), b.style.display]).toEqual(['false', 'false', 'none']);
    expect(b.classList.contains('kov-block-collapsed-hidden')).toBe(true);
    vi.advanceTimersByTime(260);

    view.syncDom(container, open);
    expect(a.className).toBe('kov-block kov-block-paragraph kov-soft-transition kov-state-transition');
    expect(b.className).toBe('kov-block kov-block-paragraph kov-soft-transition kov-block-entering');
    expect([a.hasAttribute('contenteditable'), b.style.display]).toEqual([false, '']);
    vi.advanceTimersByTime(420);
    expect(container.querySelectorAll('.kov-state-transition, .kov-block-entering')).toHaveLength(0);
  });

  test('the animations of one call end on one timer; a block animated again keeps its class until its own end', () => {
    vi.useFakeTimers();
    const view = new DocumentView();
    const container = document.createElement('div');
    const many = Array.from({ length: 50 }, (_, i) => block(`p${i}`, `Line ${i}`));
    view.syncDom(container, doc(...many));
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(300);
    view.syncDom(container, doc(...many.slice(1)));
    view.syncDom(container, doc(...many));
    vi.advanceTimersByTime(120);
    expect(Array.from(container.querySelectorAll('.kov-block-entering'), (el) => el.getAttribute('data-block-id'))).toEqual(['p0']);
    vi.advanceTimersByTime(300);
    expect(container.querySelector('.kov-block-entering')).toBeNull();
  });

  test('a retagged block gets a new element in place without the entering animation; removed blocks go', () => {
    vi.useFakeTimers();
    const view = new DocumentView();
    const container = document.createElement('div');
    const start = doc(block('a', 'A'), block('b', 'B'), block('c', 'C'));
    view.syncDom(container, start);
    vi.advanceTimersByTime(420);
    const old = view.getBlockEls().get('b');
    view.syncDom(container, { ...start, blocks: [block('a', 'A'), block('b', 'B', 'heading', { level: 2 })] });
    const retagged = view.getBlockEls().get('b')!;
    expect(retagged).not.toBe(old);
    expect(retagged.tagName).toBe('H2');
    expect(retagged.className).toBe('kov-block kov-block-heading kov-soft-transition');
    expect(Array.from(container.children).map((el) => el.getAttribute('data-block-id'))).toEqual(['a', 'b']);
    expect([...view.getBlockEls().keys()]).toEqual(['a', 'b']);
  });
});

describe('long notes in groups', () => {
  const grouping = { size: 4, groupFrom: 12, flatBelow: 8 };
  const many = (n: number, prefix = 'p') => Array.from({ length: n }, (_, i) => block(`${prefix}${i}`, `${prefix} ${i}`));
  /** The block elements in page order, and whether each sits in a group of the container. */
  const drawnBlocks = (container: HTMLElement) =>
    Array.from(container.querySelectorAll<HTMLElement>('.kov-block'), (el) => ({
      id: el.dataset.blockId,
      grouped: el.parentElement !== container && el.parentElement!.parentElement === container,
    }));

  const moveTo = (d: NoteDocument, id: string, at: number): NoteDocument => {
    const moving = d.blocks.find((b) => b.id === id)!;
    const rest = d.blocks.filter((b) => b.id !== id);
    return { ...d, blocks: [...rest.slice(0, at), moving, ...rest.slice(at)] };
  };
  const steps: Array<[string, (d: NoteDocument) => NoteDocument]> = [
    ['a block typed into', (d) => replace(d, 'p5', (b) => ({ ...b, content: [{ text: 'p 5!', marks: [] }] }))],
    ['a block inserted inside a group', (d) => ({ ...d, blocks: [...d.blocks.slice(0, 6), block('n0', 'new'), ...d.blocks.slice(6)] })],
    ['ten blocks pasted', (d) => ({ ...d, blocks: [...d.blocks.slice(0, 9), ...many(10, 'q'), ...d.blocks.slice(9)] })],
    ['a block moved from the end to the start', (d) => moveTo(d, 'p19', 1)],
    ['a block moved from the start to the end', (d) => moveTo(d, 'p0', d.blocks.length - 1)],
    ['a range across groups removed', (d) => ({ ...d, blocks: [...d.blocks.slice(0, 3), ...d.blocks.slice(14)] })],
    ['a block retagged', (d) => replace(d, 'p16', (b) => ({ ...b, type: 'heading', attrs: { level: 2 } }))],
    ['a section folded across a boundary', (d) => ({
      ...d,
      blocks: d.blocks.map((b, i) =>
        i === 2 ? { ...b, attrs: { collapsed: true, summary: 'Folded', collapseGroupIds: [d.blocks[3].id, d.blocks[4].id, d.blocks[5].id] } }
        : i >= 3 && i <= 5 ? { ...b, attrs: { collapsed: true, collapseGroupLeader: d.blocks[2].id } }
        : b,
      ),
    })],
    ['shrunk below the flat limit', (d) => ({ ...d, blocks: d.blocks.slice(0, 7) })],
    ['grown back to the group limit', (d) => ({ ...d, blocks: [...d.blocks, ...many(5, 'r')] })],
  ];

  test('after every change: one element per block, in order, the same blocks as a flat drawing', () => {
    vi.useFakeTimers();
    const grouped = new DocumentView({ grouping });
    const flat = new DocumentView({ grouping: null });
    const [x, y] = [document.createElement('div'), document.createElement('div')];
    let current = doc(...many(20));
    grouped.syncDom(x, current);
    flat.syncDom(y, current);
    const kept = new Map(grouped.getBlockEls());
    for (const [name, step] of steps) {
      const previous = current;
      current = step(current);
      grouped.syncDom(x, current);
      flat.syncDom(y, current);
      vi.advanceTimersByTime(500);
      const ids = current.blocks.map((b) => b.id);
      const blocks = drawnBlocks(x);
      expect(blocks.map((b) => b.id), name).toEqual(ids);
      expect(blocks.every((b) => b.grouped), name).toBe(ids.length >= grouping.flatBelow);
      expect([...grouped.getBlockEls().keys()].sort(), name).toEqual([...ids].sort());
      for (const id of ids) expect(x.querySelector(`[data-block-id="${id}"].kov-block`), name).toBe(grouped.getBlockEls().get(id));
      expect(Array.from(y.children, (el) => el.outerHTML), name).toEqual(Array.from(x.querySelectorAll('.kov-block'), (el) => el.outerHTML));
      // Blocks that stayed the same kind keep their element wherever they went.
      for (const b of previous.blocks) {
        const same = current.blocks.find((c) => c.id === b.id);
        if (same && same.type === b.type) expect(grouped.getBlockEls().get(b.id), `${name}: ${b.id}`).toBe(kept.get(b.id));
      }
      kept.clear();
      for (const [id, el] of grouped.getBlockEls()) kept.set(id, el);
      expect(x.querySelectorAll('.kov-block-group:empty')).toHaveLength(0);
    }
  });

  test('a short note keeps its blocks as the container children, with no group', () => {
    const view = new DocumentView({ grouping });
    const container = document.createElement('div');
    view.syncDom(container, doc(...many(11)));
    expect(Array.from(container.children, (el) => el.getAttribute('data-block-id'))).toEqual(many(11).map((b) => b.id));
  });

  test('a long run of random edits gives after each the page of a full rebuild, in groups in bounds', () => {
    vi.useFakeTimers();
    let state = 2024;
    const random = (n: number) => {
      state = (state * 1103515245 + 12345) % 2147483648;
      // The high bits: the low ones of this generator repeat after a few draws.
      return Math.floor(state / 65536) % n;
    };
    let fresh = 0;
    const newBlocks = (n: number) => Array.from({ length: n }, () => block(`n${fresh}`, `new ${fresh++}`));
    const at = (d: NoteDocument) => random(d.blocks.length);
    const edits: Array<(d: NoteDocument) => NoteDocument> = [
      (d) => replace(d, d.blocks[at(d)].id, (b) => ({ ...b, content: [{ text: `${b.content[0].text}!`, marks: [] }] })),
      (d) => {
        const i = random(d.blocks.length + 1);
        return { ...d, blocks: [...d.blocks.slice(0, i), ...newBlocks(1 + random(15)), ...d.blocks.slice(i)] };
      },
      (d) => {
        const i = at(d);
        const end = Math.min(d.blocks.length, i + 1 + random(20));
        return d.blocks.length - (end - i) < 1 ? d : { ...d, blocks: [...d.blocks.slice(0, i), ...d.blocks.slice(end)] };
      },
      (d) => moveTo(d, d.blocks[at(d)].id, random(d.blocks.length)),
      (d) => replace(d, d.blocks[at(d)].id, (b) => (b.type === 'heading' ? { ...b, type: 'paragraph', attrs: {} } : { ...b, type: 'heading', attrs: { level: 2 } })),
      (d) => {
        // Unfolds a folded leader alone, so its members' look changes while they stay the same objects; or folds a
        // block with up to three members from anywhere in the note.
        const folded = d.blocks.filter((b) => b.attrs.collapsed === true);
        if (folded.length > 0 && random(2) === 0) return replace(d, folded[random(folded.length)].id, (b) => ({ ...b, attrs: {} }));
        const leader = d.blocks[at(d)];
        const members = Array.from({ length: random(4) }, () => d.blocks[at(d)].id).filter((id) => id !== leader.id);
        return {
          ...d,
          blocks: d.blocks.map((b) =>
            b === leader
              ? { ...b, type: 'paragraph', attrs: { collapsed: true, summary: 'Folded', collapseGroupIds: members } }
              : members.includes(b.id)
                ? { ...b, type: 'paragraph', attrs: { collapseGroupLeader: leader.id } }
                : b,
          ),
        };
      },
      (d) => cloneDocument(d),
      // Across the limits of drawing in groups, both ways.
      (d) => ({ ...d, blocks: d.blocks.length > 60 ? d.blocks.slice(0, 3 + random(10)) : [...d.blocks, ...newBlocks(30)] }),
    ];

    // Beside it, a flat drawing that rebuilds every block on every change.
    const view = new DocumentView({ grouping });
    const full = new DocumentView({ grouping: null });
    const [container, expected] = [document.createElement('div'), document.createElement('div')];
    let current = doc(...many(40));
    view.syncDom(container, current);
    full.syncDom(expected, current);
    for (let step = 0; step < 150; step++) {
      const kind = random(edits.length);
      current = edits[kind](current);
      view.syncDom(container, current);
      full.invalidate();
      full.syncDom(expected, current);
      vi.advanceTimersByTime(500);
      const where = `step ${step}, edit ${kind}`;
      expect(Array.from(container.querySelectorAll('.kov-block'), (el) => el.outerHTML), where).toEqual(Array.from(expected.children, (el) => el.outerHTML));
      const grouped = current.blocks.length >= grouping.flatBelow && container.firstElementChild?.classList.contains('kov-block-group');
      const holders = grouped ? Array.from(container.children) : [container];
      // Groups stay in bounds: none empty or above twice the size, and no two neighbours together below the size.
      const sizes = holders.map((holder) => holder.children.length);
      expect(sizes.every((size) => size > 0 && (!grouped || size <= 2 * grouping.size)), where).toBe(true);
      expect(sizes.every((size, i) => i === 0 || size + sizes[i - 1] >= grouping.size), where).toBe(true);
      expect(holders.flatMap((holder) => Array.from(holder.children)), where).toEqual(current.blocks.map((b) => view.getBlockEls().get(b.id)));
      expect(view.getBlockEls().size, where).toBe(current.blocks.length);
    }
  });

  test('an edit changes the page only around it: blocks groups away are neither changed nor moved', () => {
    const view = new DocumentView({ grouping: { size: 10, groupFrom: 100, flatBelow: 50 } });
    const container = document.createElement('div');
    let current = doc(...many(1000));
    view.syncDom(container, current);
    const far = current.blocks.filter((_, i) => i < 450 || i > 560).map((b) => view.getBlockEls().get(b.id)!);
    const edits: Array<[string, (d: NoteDocument) => NoteDocument]> = [
      ['typing into a block', (d) => replace(d, 'p500', (b) => ({ ...b, content: [{ text: 'typed', marks: [] }] }))],
      ['a block inserted', (d) => ({ ...d, blocks: [...d.blocks.slice(0, 505), block('n', 'new'), ...d.blocks.slice(505)] })],
      ['forty blocks removed', (d) => ({ ...d, blocks: [...d.blocks.slice(0, 480), ...d.blocks.slice(520)] })],
    ];
    for (const [name, edit] of edits) {
      const observer = new MutationObserver(() => {});
      observer.observe(container, { subtree: true, childList: true, attributes: true, characterData: true });
      current = edit(current);
      view.syncDom(container, current);
      const records = observer.takeRecords();
      observer.disconnect();
      const touched = (el: Element) =>
        records.some((r) => el.contains(r.target) || [...r.addedNodes, ...r.removedNodes].includes(el));
      expect(far.filter(touched), name).toEqual([]);
      expect(records.length, name).toBeGreaterThan(0);
    }
  });
});
