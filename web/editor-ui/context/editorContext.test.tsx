import { act, render, screen } from '@testing-library/react';
import { Profiler } from 'react';
import { docOf, paragraph, renderEditor, selectionOf } from '../test-support';
import { EditorContent } from '../content';
import { useEditorState, useHighlightTool, useKovEditor } from './editorContext';

const insert = (text: string) => ({ type: 'insertText', params: { text }, source: 'user' });
const flush = () => act(() => Promise.resolve());

test('useKovEditor outside a root throws its message', () => {
  function Outside() {
    useKovEditor();
    return null;
  }
  vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(() => render(<Outside />)).toThrow('useKovEditor must be used inside <KovEditorRoot>');
  vi.restoreAllMocks();
});

describe('the editor lives as long as its root', () => {
  test('strict mode replays the cleanup without destroying the live editor', async () => {
    const { state, unmount } = renderEditor(docOf(paragraph('a', '')), <EditorContent />, { strict: true });
    await flush();
    act(() => {
      state.editor.updateSelection(selectionOf('a', 0));
      state.dispatch(insert('x'));
    });
    await flush();
    expect(state.doc.blocks[0].content[0].text).toBe('x');
    expect(document.querySelector('[data-block-id="a"]')).toHaveTextContent('x');
    expect(document.querySelectorAll('[data-block-id]')).toHaveLength(1);

    unmount();
    await flush();
    state.editor.dispatch(insert('y'));
    // A destroyed binding no longer follows its editor.
    expect(state.doc.blocks[0].content[0].text).toBe('x');
  });
});

describe('views re-render for what they read', () => {
  function renders() {
    const counts: Record<string, number> = {};
    const onRender = (id: string) => {
      counts[id] = (counts[id] ?? 0) + 1;
    };
    return { counts, onRender };
  }

  function StateReader() {
    const state = useEditorState();
    return <span data-testid="state">{`${state.selection.anchor.offset}:${state.canUndo}`}</span>;
  }
  function ToolReader() {
    const tool = useHighlightTool();
    return <span data-testid="tool">{`${tool.active}:${tool.color}`}</span>;
  }

  test('a change of the document or selection reaches state readers only; the highlight tool reaches its readers only', async () => {
    const { counts, onRender } = renders();
    const { state, highlight } = renderEditor(
      docOf(paragraph('a', 'hello')),
      <>
        <Profiler id="state" onRender={onRender}>
          <StateReader />
        </Profiler>
        <Profiler id="tool" onRender={onRender}>
          <ToolReader />
        </Profiler>
        <Profiler id="surface" onRender={onRender}>
          <EditorContent />
        </Profiler>
      </>,
    );
    await flush();
    const before = { ...counts };
    act(() => state.editor.updateSelection(selectionOf('a', 5)));
    act(() => state.dispatch(insert('!')));
    expect(screen.getByTestId('state')).toHaveTextContent('6:true');
    expect(counts.state - before.state).toBe(2);
    expect(counts.tool).toBe(before.tool);
    expect(counts.surface).toBe(before.surface);

    act(() => highlight.setColor('green'));
    expect(screen.getByTestId('tool')).toHaveTextContent('false:green');
    expect(counts.tool - before.tool).toBe(1);
    expect(counts.state - before.state).toBe(2);
  });

  test('toggling a mark at a caret (stored marks) re-renders state readers', async () => {
    function BoldReader() {
      const state = useEditorState();
      return <span data-testid="bold">{String(state.isMarkActive('bold'))}</span>;
    }
    const { state } = renderEditor(docOf(paragraph('a', 'hello')), <BoldReader />);
    act(() => state.editor.updateSelection(selectionOf('a', 2)));
    act(() => state.toggleMark('bold'));
    expect(screen.getByTestId('bold')).toHaveTextContent('true');
  });
});
