import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, test } from 'vitest';
import { EditorContent } from '../../editor-ui/content';
import { EditorTextsProvider } from '../../editor-ui/context';
import { blockOf, docOf, paragraph, renderEditor } from '../../editor-ui/test-support';
import { russianEditorTexts } from './russianEditorTexts';

describe('the editor interface in Russian', () => {
  test.each([
    [1, '1 блок'],
    [3, '3 блока'],
    [5, '5 блоков'],
    [21, '21 блок'],
  ])('a folded group of %i reads "%s"', (count, text) => {
    expect(russianEditorTexts.foldedSize(count)).toBe(text);
  });

  test('the surface, its right-click menu and a folded group speak Russian; without the provider the engine keeps its own words', () => {
    const folded = blockOf('a', 'heading', 'Глава', { level: 2, collapsed: true, summary: 'Глава', collapseGroupIds: ['b', 'c'] });
    const doc = docOf(folded, paragraph('b', 'один'), paragraph('c', 'два'));
    const russian = renderEditor(
      doc,
      <EditorTextsProvider texts={russianEditorTexts}>
        <EditorContent />
      </EditorTextsProvider>,
    );
    const surface = russian.container.querySelector('.kov-editable')!;
    act(() => {
      fireEvent.contextMenu(surface, { clientX: 20, clientY: 20, button: 2 });
    });
    const menu = screen.getByRole('menu');
    const labels = within(menu).getAllByRole('menuitem').map((row) => row.textContent ?? '');
    expect(labels.some((label) => label.includes('Жирный'))).toBe(true);
    expect(labels.some((label) => label.includes('Заголовок 1'))).toBe(true);
    expect(menu.textContent).not.toMatch(/Bold|Heading|Formatting|Block type|⌘/);
    expect(surface.querySelector('.kov-collapsed-badge')?.textContent).toBe('3 блока');
    russian.unmount();

    const english = renderEditor(doc, <EditorContent />);
    expect(english.container.querySelector('.kov-collapsed-badge')?.textContent).toBe('3 blocks');
  });
});
