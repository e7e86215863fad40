import { domPointFromPosition, positionFromDomPoint } from './positionMapping';

// A container with three drawn blocks: "a" + bold "bc" + "d", an empty block,
// and a checklist item whose text is "xy".
function fixture() {
  const container = document.createElement('div');
  container.innerHTML =
    '<div data-block-id="p"><span>a</span><span style="font-weight:700">bc</span>d</div>' +
    '<div data-block-id="e"><br></div>' +
    '<div data-block-id="t"><button data-block-id="t"><span><svg></svg></span></button><span class="kov-todo-content">xy</span></div>';
  const blockEls = new Map<string, HTMLElement>();
  for (const el of container.children) blockEls.set(el.getAttribute('data-block-id')!, el as HTMLElement);
  const p = blockEls.get('p')!;
  const texts = { a: p.childNodes[0].firstChild!, bc: p.childNodes[1].firstChild!, d: p.childNodes[2] };
  return { container, blockEls, texts };
}

describe('domPointFromPosition', () => {
  const { blockEls, texts } = fixture();
  test.each([
    { offset: 0, node: texts.a, at: 0 },
    { offset: 1, node: texts.a, at: 1 }, // a boundary takes the end of the earlier node
    { offset: 2, node: texts.bc, at: 1 },
    { offset: 3, node: texts.bc, at: 2 },
    { offset: 4, node: texts.d, at: 1 },
  ])('offset $offset of a three-node block', ({ offset, node, at }) => {
    expect(domPointFromPosition(blockEls, { blockId: 'p', offset })).toEqual({ node, offset: at });
  });

  test('an empty block maps to its line break, a checklist item into its text part, an unknown block to nothing', () => {
    const br = blockEls.get('e')!.firstChild;
    expect(domPointFromPosition(blockEls, { blockId: 'e', offset: 0 })).toEqual({ node: br, offset: 0 });
    const xy = blockEls.get('t')!.querySelector('.kov-todo-content')!.firstChild;
    expect(domPointFromPosition(blockEls, { blockId: 't', offset: 1 })).toEqual({ node: xy, offset: 1 });
    expect(domPointFromPosition(blockEls, { blockId: 'gone', offset: 0 })).toBeUndefined();
  });

  test('an offset past the text falls back to the first child', () => {
    const p = blockEls.get('p')!;
    expect(domPointFromPosition(blockEls, { blockId: 'p', offset: 9 })).toEqual({ node: p.firstChild, offset: 0 });
  });
});

describe('positionFromDomPoint', () => {
  test.each([
    ['text node a at 1', (f: ReturnType<typeof fixture>) => [f.texts.a, 1], { blockId: 'p', offset: 1 }],
    ['text node bc at 2', (f: ReturnType<typeof fixture>) => [f.texts.bc, 2], { blockId: 'p', offset: 3 }],
    ['element point after the bold span', (f: ReturnType<typeof fixture>) => [f.blockEls.get('p')!, 2], { blockId: 'p', offset: 3 }],
    ['element point with a too large offset', (f: ReturnType<typeof fixture>) => [f.blockEls.get('p')!, 99], { blockId: 'p', offset: 4 }],
    ['the line break of an empty block', (f: ReturnType<typeof fixture>) => [f.blockEls.get('e')!.firstChild!, 0], { blockId: 'e', offset: 0 }],
    ['the checkbox names its item', (f: ReturnType<typeof fixture>) => [f.blockEls.get('t')!.querySelector('button')!, 0], { blockId: 't', offset: 0 }],
    ['container before the second block', (f: ReturnType<typeof fixture>) => [f.container, 1], { blockId: 'e', offset: 0 }],
    ['container past its last child: end of the last block', (f: ReturnType<typeof fixture>) => [f.container, 3], { blockId: 't', offset: 2 }],
  ] as const)('%s', (_name, point, expected) => {
    const f = fixture();
    const [node, offset] = point(f) as [Node, number];
    expect(positionFromDomPoint(f.container, f.blockEls, node, offset)).toEqual(expected);
  });

  test('nodes outside any known block map to nothing', () => {
    const f = fixture();
    const stray = document.createElement('div');
    stray.textContent = 'x';
    f.container.appendChild(stray);
    expect(positionFromDomPoint(f.container, f.blockEls, stray.firstChild!, 0)).toBeUndefined();
    expect(positionFromDomPoint(f.container, new Map(), f.texts.a, 0)).toBeUndefined();
    expect(positionFromDomPoint(document.createElement('div'), f.blockEls, document.createElement('div'), 0)).toBeUndefined();
  });

  test('round trip through every offset of a block', () => {
    const f = fixture();
    for (let offset = 0; offset <= 4; offset++) {
      const point = domPointFromPosition(f.blockEls, { blockId: 'p', offset })!;
      expect(positionFromDomPoint(f.container, f.blockEls, point.node, point.offset)).toEqual({ blockId: 'p', offset });
    }
  });
});

describe('positionFromDomPoint between the blocks of groups', () => {
  // The fixture's three blocks, "p" and "e" in one group and "t" in the next.
  function grouped() {
    const f = fixture();
    const [first, second] = [document.createElement('div'), document.createElement('div')];
    first.append(f.blockEls.get('p')!, f.blockEls.get('e')!);
    second.append(f.blockEls.get('t')!);
    f.container.replaceChildren(first, second);
    return { ...f, first, second };
  }

  test.each([
    ['a group before its second block', (g: ReturnType<typeof grouped>) => [g.first, 1], { blockId: 'e', offset: 0 }],
    ['a group past its last block: the end of that block', (g: ReturnType<typeof grouped>) => [g.first, 2], { blockId: 'e', offset: 0 }],
    ['the last group past its end', (g: ReturnType<typeof grouped>) => [g.second, 1], { blockId: 't', offset: 2 }],
    ['the container before the second group', (g: ReturnType<typeof grouped>) => [g.container, 1], { blockId: 't', offset: 0 }],
    ['the container past its end: the end of the last block', (g: ReturnType<typeof grouped>) => [g.container, 2], { blockId: 't', offset: 2 }],
    ['the container at its start', (g: ReturnType<typeof grouped>) => [g.container, 0], { blockId: 'p', offset: 0 }],
    ['text inside a grouped block', (g: ReturnType<typeof grouped>) => [g.texts.bc, 1], { blockId: 'p', offset: 2 }],
  ] as const)('%s', (_name, point, expected) => {
    const g = grouped();
    const [node, offset] = point(g) as [Node, number];
    expect(positionFromDomPoint(g.container, g.blockEls, node, offset)).toEqual(expected);
  });

  test('an element in the container that holds no block maps to nothing', () => {
    const g = grouped();
    const overlay = document.createElement('div');
    g.container.append(overlay);
    expect(positionFromDomPoint(g.container, g.blockEls, overlay, 0)).toBeUndefined();
  });
});
