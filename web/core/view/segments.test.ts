import type { Annotation, Block, Mark, TextRun } from '../model/types';
import { renderBlockContent } from './renderBlockContent';
import { blockSegments } from './segments';

const bold: Mark = { type: 'bold' };

function highlight(from: number, to: number, color?: string): Annotation {
  return {
    id: `h${from}-${to}`,
    type: 'highlight',
    attrs: color ? { color } : {},
    range: { anchor: { blockId: 'b', offset: from }, head: { blockId: 'b', offset: to } },
  };
}

function block(content: TextRun[], annotations: Annotation[] = []): Block {
  return { id: 'b', type: 'paragraph', attrs: {}, content, children: [], annotations };
}

const summary = (b: Block) => blockSegments(b).map((s) => [s.text, s.marks.map((m) => m.type).join('+'), s.color ?? '']);

describe('blockSegments', () => {
  test.each([
    {
      name: 'a highlight across three runs cuts each run at its edges',
      block: block([{ text: 'ab', marks: [] }, { text: 'cd', marks: [bold] }, { text: 'ef', marks: [] }], [highlight(1, 4)]),
      expected: [['a', '', ''], ['b', '', 'yellow'], ['cd', 'bold', 'yellow'], ['ef', '', '']],
    },
    {
      name: 'overlapping highlights: the first listed wins where both cover',
      block: block([{ text: 'abcdef', marks: [] }], [highlight(0, 4, 'green'), highlight(2, 6, 'blue')]),
      expected: [['ab', '', 'green'], ['cd', '', 'green'], ['ef', '', 'blue']],
    },
    {
      name: 'a reversed range covers the same text',
      block: block([{ text: 'abcdefg', marks: [] }], [highlight(5, 2, 'pink')]),
      expected: [['ab', '', ''], ['cde', '', 'pink'], ['fg', '', '']],
    },
    {
      name: 'a range past the end of the text is clipped',
      block: block([{ text: 'abc', marks: [] }], [highlight(1, 40)]),
      expected: [['a', '', ''], ['bc', '', 'yellow']],
    },
    {
      name: 'empty runs are skipped and comments draw nothing',
      block: block([{ text: '', marks: [] }, { text: 'xy', marks: [bold] }], [{ ...highlight(0, 2), type: 'comment' }]),
      expected: [['xy', 'bold', '']],
    },
  ])('$name', ({ block: b, expected }) => {
    expect(summary(b)).toEqual(expected);
  });

  test('entity links carry their attributes and fall back to defaults', () => {
    const entity: Annotation = {
      id: 'e1',
      type: 'entity-link',
      attrs: { entityId: 'ent-1' },
      range: { anchor: { blockId: 'b', offset: 2 }, head: { blockId: 'b', offset: 0 } },
    };
    const segments = blockSegments(block([{ text: 'abc', marks: [] }], [entity]));
    expect(segments.map((s) => s.text)).toEqual(['ab', 'c']);
    expect(segments[0].entityLink).toEqual({
      annotationId: 'e1', entityId: 'ent-1', entityName: '', entityType: 'custom', from: 0, to: 2,
    });
    expect(segments[1].entityLink).toBeNull();
  });
});

describe('renderBlockContent', () => {
  test('an empty block is one line break', () => {
    const fragment = renderBlockContent(block([{ text: '', marks: [] }]));
    expect(fragment.childNodes).toHaveLength(1);
    expect(fragment.firstChild?.nodeName).toBe('BR');
  });

  test('plain segments are text nodes, others spans with marks, highlight and entity attributes', () => {
    const link: Mark = { type: 'noteLink', attrs: { noteId: 'n1', noteTitle: 'Plan' } };
    const host = document.createElement('div');
    host.appendChild(
      renderBlockContent(
        block(
          [
            { text: 'a', marks: [] },
            { text: 'b', marks: [bold, { type: 'italic' }, { type: 'underline' }, { type: 'strikethrough' }] },
            { text: 'c', marks: [{ type: 'code' }, link, { type: 'link', attrs: { href: 'x' } }] },
          ],
          [highlight(2, 3, 'orange'), { ...highlight(0, 1), id: 'e9', type: 'entity-link', attrs: { entityId: 'x', entityType: 'book' } }],
        ),
      ),
    );
    const [a, b, c] = Array.from(host.childNodes) as HTMLElement[];
    expect(host.childNodes).toHaveLength(3);
    expect(a.className).toBe('kov-entity');
    expect(a.dataset).toMatchObject({ entityId: 'x', entityType: 'book', annotationId: 'e9' });
    expect(b.style.fontWeight).toBe('700');
    expect(b.style.fontStyle).toBe('italic');
    expect(b.style.textDecoration).toBe('underline line-through');
    expect(c.className).toBe('kov-inline-code kov-note-link kov-highlight');
    expect(c.dataset).toMatchObject({ noteId: 'n1', noteTitle: 'Plan' });
    expect(c.style.backgroundColor).toBe('rgba(255, 152, 0, 0.35)');
    expect(c.style.borderRadius).toBe('2px');
  });

  test('text that looks like markup stays text', () => {
    const host = document.createElement('div');
    host.appendChild(renderBlockContent(block([{ text: '<img src=x onerror=alert(1)>', marks: [bold] }])));
    expect(host.querySelector('img')).toBeNull();
    expect(host.textContent).toBe('<img src=x onerror=alert(1)>');
  });
});
