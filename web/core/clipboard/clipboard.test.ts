import { blockText, collapsedSelection, createDocument, type Block } from '../model';
import { Editor } from '../editor';
import { paragraph } from '../test-fixtures';
import { blocksFromHtml } from './html';
import { blocksFromPlainText } from './plainText';
import { kovClipboardText, readKovBlocks, sliceOfRange } from './slice';

/** The blocks as [type, text, attrs] and the marked runs as [text, marks]. */
const shapes = (blocks: Block[]) => blocks.map((b) => [b.type, blockText(b), b.attrs]);
const marked = (blocks: Block[]) =>
  blocks.flatMap((b) => b.content.filter((r) => r.marks.length > 0).map((r) => [r.text, r.marks.map((m) => m.type).join('+')]));

describe('plain text', () => {
  it.each<[string, string, unknown[]]>([
    ['one block per line', 'one\ntwo\n', [['paragraph', 'one', {}], ['paragraph', 'two', {}]]],
    ['empty lines stay', 'a\n\nb', [['paragraph', 'a', {}], ['paragraph', '', {}], ['paragraph', 'b', {}]]],
    ['headings', '# One\n### Three', [['heading', 'One', { level: 1 }], ['heading', 'Three', { level: 3 }]]],
    [
      'lists with indent',
      '- a\n  - b\n1. c\n    2. d',
      [
        ['list-item', 'a', { listType: 'bullet', indent: 0 }],
        ['list-item', 'b', { listType: 'bullet', indent: 1 }],
        ['list-item', 'c', { listType: 'ordered', indent: 0 }],
        ['list-item', 'd', { listType: 'ordered', indent: 2 }],
      ],
    ],
    ['checklists and quotes', '- [x] done\n[ ] open\n> said', [['todo-item', 'done', { checked: true, indent: 0 }], ['todo-item', 'open', { checked: false, indent: 0 }], ['blockquote', 'said', {}]]],
    ['a fenced code block keeps its lines', 'x\n```\nlet a\n  b\n```\ny', [['paragraph', 'x', {}], ['code', 'let a\n  b', { language: 'plain' }], ['paragraph', 'y', {}]]],
    ['a divider', 'a\n---\nb', [['paragraph', 'a', {}], ['horizontal-rule', '', {}], ['paragraph', 'b', {}]]],
    ['markers need their space', '#tag\n-5 degrees', [['paragraph', '#tag', {}], ['paragraph', '-5 degrees', {}]]],
    ['Windows line ends', 'a\r\nb', [['paragraph', 'a', {}], ['paragraph', 'b', {}]]],
  ])('%s', (_name, text, expected) => {
    expect(shapes(blocksFromPlainText(text))).toEqual(expected);
  });
});

describe('HTML', () => {
  it.each<[string, string, unknown[], unknown[]]>([
    [
      'headings, paragraphs and inline marks',
      '<h2>Title</h2><p>a <b>bold</b> <em>it</em> <u>u</u> <s>s</s> <code>c</code></p>',
      [['heading', 'Title', { level: 2 }], ['paragraph', 'a bold it u s c', {}]],
      [['bold', 'bold'], ['it', 'italic'], ['u', 'underline'], ['s', 'strikethrough'], ['c', 'code']],
    ],
    [
      'nested lists',
      '<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul><ol><li>d</li></ol>',
      [
        ['list-item', 'a', { listType: 'bullet', indent: 0 }],
        ['list-item', 'b', { listType: 'bullet', indent: 1 }],
        ['list-item', 'c', { listType: 'bullet', indent: 0 }],
        ['list-item', 'd', { listType: 'ordered', indent: 0 }],
      ],
      [],
    ],
    [
      'list items that wrap their text in paragraphs, with checkboxes',
      '<ul><li><p>раз</p><ul><li><p><input type="checkbox" checked>два</p></li></ul></li></ul><p>после</p>',
      [
        ['list-item', 'раз', { listType: 'bullet', indent: 0 }],
        ['todo-item', 'два', { checked: true, indent: 1 }],
        ['paragraph', 'после', {}],
      ],
      [],
    ],
    [
      'quotes, code and dividers',
      '<blockquote><p>q1</p><p>q2</p></blockquote><pre><code>let a\n  b</code></pre><hr><p>end</p>',
      [['blockquote', 'q1', {}], ['blockquote', 'q2', {}], ['code', 'let a\n  b', { language: 'plain' }], ['horizontal-rule', '', {}], ['paragraph', 'end', {}]],
      [],
    ],
    [
      'other elements give their text; white space collapses',
      '<table><tr><td>cell</td></tr></table><p>  many   <span style="font-weight:700">spaces</span> </p><script>x()</script>',
      [['paragraph', 'cell', {}], ['paragraph', 'many spaces', {}]],
      [['spaces', 'bold']],
    ],
    [
      'a wrapper of normal weight is not bold',
      '<b style="font-weight:normal"><p>plain <span style="font-weight:700">strong</span></p></b>',
      [['paragraph', 'plain strong', {}]],
      [['strong', 'bold']],
    ],
    [
      'line breaks start a new paragraph',
      '<p>one<br>two</p>',
      [['paragraph', 'one', {}], ['paragraph', 'two', {}]],
      [],
    ],
  ])('%s', (_name, html, expected, marks) => {
    const blocks = blocksFromHtml(html);
    expect(shapes(blocks)).toEqual(expected);
    expect(marked(blocks)).toEqual(marks);
  });

  it('reads mark as a yellow highlight over its text', () => {
    const [block] = blocksFromHtml('<p>see <mark>this</mark> now</p>');
    expect(block.annotations).toMatchObject([{ type: 'highlight', attrs: { color: 'yellow' }, range: { anchor: { offset: 4 }, head: { offset: 8 } } }]);
  });
});

describe('pasting blocks', () => {
  const bold = { type: 'bold' };
  const pasted = [
    paragraph('x1', '', { type: 'heading', attrs: { level: 1 }, content: [{ text: 'Head', marks: [] }] }),
    paragraph('x2', '', { type: 'list-item', attrs: { listType: 'ordered', indent: 1 }, content: [{ text: 'item', marks: [bold] }] }),
    paragraph('x3', 'tail'),
  ];
  function setup(blocks: Block[], caret = collapsedSelection(blocks[0].id, 0)) {
    const editor = new Editor({ doc: createDocument(blocks, 'd'), selection: caret });
    const paste = (list: Block[]) => editor.dispatch({ type: 'pasteBlocks', params: { blocks: list }, source: 'user' });
    return { editor, paste };
  }

  it('into the middle of a paragraph: the ends join the text around the caret; one undo removes it all', () => {
    const { editor, paste } = setup([paragraph('p', 'abcd')], collapsedSelection('p', 2));
    expect(paste(pasted)).toBe(true);
    expect(shapes(editor.doc.blocks)).toEqual([
      ['paragraph', 'abHead', {}],
      ['list-item', 'item', { listType: 'ordered', indent: 1 }],
      ['paragraph', 'tailcd', {}],
    ]);
    expect(editor.doc.blocks[1].content).toEqual([{ text: 'item', marks: [bold] }]);
    expect(editor.selection).toEqual(collapsedSelection(editor.doc.blocks[2].id, 4));
    editor.undo();
    expect(shapes(editor.doc.blocks)).toEqual([['paragraph', 'abcd', {}]]);
  });

  it('into an empty paragraph: it takes the first block type; the pasted blocks get new ids', () => {
    const { editor, paste } = setup([paragraph('p', '')]);
    paste(pasted);
    expect(shapes(editor.doc.blocks)).toEqual([
      ['heading', 'Head', { level: 1 }],
      ['list-item', 'item', { listType: 'ordered', indent: 1 }],
      ['paragraph', 'tail', {}],
    ]);
    expect(editor.doc.blocks.map((b) => b.id).filter((id) => id.startsWith('x'))).toEqual([]);
    paste(pasted);
    expect(new Set(editor.doc.blocks.map((b) => b.id)).size).toBe(editor.doc.blocks.length);
  });

  it('over a selection across blocks replaces it', () => {
    const { editor, paste } = setup([paragraph('a', 'hello'), paragraph('b', 'mid'), paragraph('c', 'world')]);
    editor.updateSelection({ anchor: { blockId: 'c', offset: 2 }, head: { blockId: 'a', offset: 2 }, isCollapsed: false });
    paste([paragraph('y1', 'X'), paragraph('y2', 'Y')]);
    expect(shapes(editor.doc.blocks)).toEqual([
      ['paragraph', 'heX', {}],
      ['paragraph', 'Yrld', {}],
    ]);
  });

  it('a divider at the end of a paragraph goes after it, with the caret in the text after', () => {
    const { editor, paste } = setup([paragraph('p', 'ab')], collapsedSelection('p', 2));
    paste([paragraph('h', '', { type: 'horizontal-rule' })]);
    expect(editor.doc.blocks.map((b) => b.type)).toEqual(['paragraph', 'horizontal-rule', 'paragraph']);
  });

  it('a copied range pastes back as the same blocks', () => {
    const highlight = { id: 'h', type: 'highlight', attrs: { color: 'green' }, range: { anchor: { blockId: 'c', offset: 0 }, head: { blockId: 'c', offset: 3 } } };
    const source = [
      paragraph('a', 'one'),
      paragraph('b', '', { type: 'list-item', attrs: { listType: 'bullet', indent: 2 }, content: [{ text: 'two', marks: [bold] }] }),
      paragraph('c', 'three', { annotations: [highlight] }),
    ];
    const doc = createDocument(source, 'd');
    const slice = sliceOfRange(doc, { blockId: 'a', offset: 0 }, { blockId: 'c', offset: 5 });
    const { editor, paste } = setup([paragraph('p', '')]);
    paste(readKovBlocks(kovClipboardText(slice))!);
    expect(editor.doc.blocks.map(({ type, attrs, content }) => ({ type, attrs, content }))).toEqual(source.map(({ type, attrs, content }) => ({ type, attrs, content })));
    expect(editor.doc.blocks[2].annotations).toMatchObject([{ type: 'highlight', range: { anchor: { blockId: editor.doc.blocks[2].id, offset: 0 }, head: { offset: 3 } } }]);
  });
});

describe('the Kov clipboard text', () => {
  it.each<[string, string]>([
    ['not JSON', 'nope'],
    ['no blocks', '{"blocks":[]}'],
    ['a block without content', '{"blocks":[{"type":"paragraph"}]}'],
    ['a run without text', '{"blocks":[{"type":"paragraph","content":[{"marks":[]}]}]}'],
    ['a mark without a type', '{"blocks":[{"type":"paragraph","content":[{"text":"a","marks":[{}]}]}]}'],
  ])('refuses %s', (_name, text) => {
    expect(readKovBlocks(text)).toBeUndefined();
  });

  it('leaves out ids and empty members', () => {
    const text = kovClipboardText([paragraph('a', 'x')]);
    expect(JSON.parse(text)).toEqual({ blocks: [{ type: 'paragraph', content: [{ text: 'x' }] }] });
  });
});
