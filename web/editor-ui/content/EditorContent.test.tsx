import { act, fireEvent, screen } from '@testing-library/react';
import type { NoteDocument, NoteLinkPlugin } from '../../core';
import { docOf, paragraph, renderEditor, selectionOf } from '../test-support';
import { EditorContent } from './EditorContent';

const flush = () => act(() => Promise.resolve());
const editable = () => document.querySelector<HTMLElement>('[data-kov-editable="true"]')!;

describe('the document reports', () => {
  test('once after mount (also in strict mode), then once per change', async () => {
    const reports: NoteDocument[] = [];
    const { state } = renderEditor(docOf(paragraph('a', 'hi')), <EditorContent />, {
      strict: true,
      provider: { onDocumentChange: (doc) => reports.push(doc) },
    });
    await flush();
    expect(reports.map((d) => d.version)).toEqual([1]);
    act(() => {
      state.editor.updateSelection(selectionOf('a', 2));
      state.dispatch({ type: 'insertText', params: { text: '!' }, source: 'user' });
    });
    await flush();
    expect(reports.map((d) => d.version)).toEqual([1, 2]);
    expect(reports[1]).toBe(state.doc);
  });
});

test('the "note-link" plugin answers with the given search and navigates through the given callback', async () => {
  const navigated: string[] = [];
  const { state } = renderEditor(docOf(paragraph('a', '')), null, {
    provider: { noteSearch: (q) => [{ id: 'n1', title: `found ${q}` }], onNoteNavigate: (id) => navigated.push(id) },
  });
  const plugin = state.editor.getPlugin('note-link') as NoteLinkPlugin;
  await expect(plugin.search('x')).resolves.toEqual([{ id: 'n1', title: 'found x' }]);
  plugin.navigate('n9');
  expect(navigated).toEqual(['n9']);
});

describe('the editable surface', () => {
  test('carries the placeholder only while the document is one empty block', async () => {
    const { state } = renderEditor(docOf(paragraph('a', '')), <EditorContent placeholder="Пишите" />);
    await flush();
    expect(editable()).toHaveAttribute('data-placeholder', 'Пишите');
    expect(editable()).toHaveAttribute('contenteditable', 'true');
    act(() => {
      state.dispatch({ type: 'insertText', params: { text: 'x' }, source: 'user' });
    });
    expect(editable()).not.toHaveAttribute('data-placeholder');
  });

  test('the default placeholder is English', async () => {
    renderEditor(docOf(paragraph('a', '')), <EditorContent />);
    expect(editable()).toHaveAttribute('data-placeholder', 'Start typing...');
  });

  test.each([
    ['the highlight mode is on', {}, true],
    ['the menu is disabled', { disableContextMenu: true }, false],
  ])('a right click while %s leaves the browser its own menu', async (_name, props, highlighting) => {
    const { highlight } = renderEditor(docOf(paragraph('a', 'text')), <EditorContent {...props} />);
    await flush();
    if (highlighting) act(() => highlight.setActive(true));
    const event = fireEvent.contextMenu(editable(), { clientX: 20, clientY: 30 });
    expect(event).toBe(true);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  test('a right click opens the editor menu with the custom rows first', async () => {
    const chosen: string[] = [];
    renderEditor(
      docOf(paragraph('a', 'text')),
      <EditorContent contextMenuItems={[{ id: 'e', label: 'Attach entity', onSelect: () => chosen.push('e') }]} />,
    );
    await flush();
    const notCancelled = fireEvent.contextMenu(editable(), { clientX: 20, clientY: 30 });
    expect(notCancelled).toBe(false);
    const rows = screen.getAllByRole('menuitem').map((row) => row.getAttribute('aria-label'));
    expect(rows).toEqual(['Attach entity', 'Bold Ctrl+B', 'Italic Ctrl+I', 'Underline Ctrl+U', 'Strikethrough Ctrl+Shift+S', 'Text', 'Heading 1', 'Heading 2', 'Heading 3', 'Checklist', 'Маркированный список', 'Нумерованный список', 'Разделитель']);
    fireEvent.mouseDown(screen.getByRole('menuitem', { name: 'Attach entity' }));
    expect(chosen).toEqual(['e']);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
