import { blockText, collapsedSelection, createDocument, type Mark } from '../model';
import { typingMarks } from '../commands/selection';
import { paragraph } from '../test-fixtures';
import { Editor } from './Editor';

/** An editor whose clock the test moves, typing as the input handler does. */
function setup(text = '') {
  let now = 1_000_000;
  vi.spyOn(Date, 'now').mockImplementation(() => now);
  const editor = new Editor({ doc: createDocument([paragraph('a', text)], 'd'), selection: collapsedSelection('a', text.length) });
  const type = (chars: string, pauseMs = 100) => {
    for (const ch of chars) {
      now += pauseMs;
      editor.dispatch({ type: 'insertText', params: { text: ch, typed: true }, source: 'user' });
    }
  };
  const undoAll = () => {
    const texts: string[] = [];
    while (editor.undo()) texts.push(blockText(editor.doc.blocks[0]));
    return texts;
  };
  return { editor, type, undoAll, wait: (ms: number) => (now += ms) };
}

afterEach(() => vi.restoreAllMocks());

describe('undo by word', () => {
  it('undoes typed words one at a time', () => {
    const { type, undoAll } = setup();
    type('hello world, again');
    expect(undoAll()).toEqual(['hello world, ', 'hello ', '']);
  });

  it('starts a new step after a pause of more than a second', () => {
    const { type, undoAll, wait } = setup();
    type('abc');
    wait(1500);
    type('def');
    expect(undoAll()).toEqual(['abc', '']);
  });

  it('starts a new step after the caret moved, or after a command', () => {
    const { editor, type, undoAll } = setup();
    type('abc');
    editor.updateSelection(collapsedSelection('a', 1));
    type('x');
    editor.updateSelection(collapsedSelection('a', 4));
    editor.dispatch({ type: 'splitBlock', params: {}, source: 'user' });
    editor.updateSelection(collapsedSelection('a', 4));
    type('y');
    expect(undoAll()).toEqual(['axbc', 'axbc', 'abc', '']);
  });

  it('keeps text inserted by code, and undo after redo, one step each', () => {
    const { editor, type, undoAll } = setup();
    for (const ch of 'ab') editor.dispatch({ type: 'insertText', params: { text: ch }, source: 'user' });
    type('cd');
    editor.undo();
    editor.redo();
    type('ef');
    expect(undoAll()).toEqual(['abcd', 'ab', 'a', '']);
  });
});

describe('marks of typed text', () => {
  const link: Mark = { type: 'noteLink', attrs: { noteId: 'n', noteTitle: 'Plan' } };
  const bold: Mark = { type: 'bold' };
  const runs = [
    { text: 'see ', marks: [bold] },
    { text: 'Plan', marks: [link] },
    { text: ' now', marks: [] },
  ];
  it.each<[string, number, Mark[]]>([
    ['inside the link', 6, [link]],
    ['at its end', 8, []],
    ['at its start, after bold', 4, [bold]],
    ['at the block start before a link', 0, []],
  ])('%s', (_name, offset, marks) => {
    const doc = createDocument([paragraph('a', '', { content: offset === 0 ? [runs[1]] : runs })], 'd');
    expect(typingMarks(collapsedSelection('a', offset), doc)).toEqual(marks);
  });
});
