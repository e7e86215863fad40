import { act, fireEvent, screen, within } from '@testing-library/react';
import { useEffect } from 'react';
import { docOf, blockOf, paragraph, renderEditor, selectionOf } from '../test-support';
import { CalloutPicker } from './CalloutPicker';
import { EditorContextMenu } from './EditorContextMenu';
import { FormatMenuButton } from './FormatMenuButton';
import { MarkerButton } from './MarkerButton';
import { StyleSheetPanel } from './StyleSheetPanel';
import { useContextMenuState } from './useContextMenuState';
import { russianBlockTypeOptions } from './options';

const flush = () => act(() => Promise.resolve());

/** A context menu opened at once with the Russian options. */
function OpenRussianMenu() {
  const menu = useContextMenuState();
  const { show } = menu;
  useEffect(() => show(10, 10), [show]);
  return <EditorContextMenu contextMenu={menu} blockTypes={russianBlockTypeOptions} />;
}

const openFormatMenu = () => fireEvent.mouseDown(screen.getByRole('button', { name: 'Форматирование' }));

describe('choosing the block type already in force', () => {
  test('the menu sets it again; the sheet turns it into a paragraph', async () => {
    const h2 = docOf(blockOf('a', 'heading', 'Title', { level: 2 }));
    const menu = renderEditor(h2, <FormatMenuButton />);
    openFormatMenu();
    const row = screen.getByRole('menuitem', { name: 'H2' });
    expect(row).toHaveTextContent('✓');
    fireEvent.mouseDown(row);
    expect(menu.state.getBlockType()).toBe('heading');
    expect(screen.queryByRole('menu')).toBeNull();
    menu.unmount();

    const sheet = renderEditor(h2, <StyleSheetPanel open onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'H2' }));
    expect(sheet.state.getBlockType()).toBe('paragraph');
    expect(screen.getByRole('dialog', { name: 'Оформление' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Обычный' }));
    expect(sheet.state.getBlockType()).toBe('paragraph');
  });

  test('"Чек" on a checked item unchecks it; "Важно" on a warning callout keeps it and shows its colours', async () => {
    const checked = renderEditor(docOf(blockOf('a', 'todo-item', 'Milk', { checked: true, indent: 0 })), <StyleSheetPanel open onClose={() => {}} />);
    expect(screen.getByText('Сейчас:', { exact: false })).toHaveTextContent('Сейчас: Обычный');
    expect(screen.getByRole('button', { name: 'Чек' })).toHaveAttribute('aria-pressed', 'false');
    fireEvent.click(screen.getByRole('button', { name: 'Чек' }));
    expect(checked.state.getBlockAttrs()).toMatchObject({ checked: false });
    checked.unmount();

    const warning = renderEditor(docOf(blockOf('a', 'callout', 'Careful', { variant: 'warning' })), <FormatMenuButton />);
    openFormatMenu();
    const row = screen.getByRole('menuitem', { name: 'Важно' });
    expect(row).toHaveTextContent('✓');
    expect(row).toHaveStyle({ color: '#a76f2a', backgroundColor: 'rgba(214, 169, 79, 0.16)' });
    fireEvent.mouseDown(row);
    expect(warning.state.getBlockAttrs()).toMatchObject({ variant: 'warning' });
    expect(warning.state.getBlockType()).toBe('callout');
  });
});

test.each([
  ['a tip callout', blockOf('a', 'callout', 'Idea', { variant: 'tip' }), 'Сейчас: Блок: Совет'],
  ['a callout of an unknown variant', blockOf('a', 'callout', 'Idea', { variant: 'odd' }), 'Сейчас: Блок: Инфо'],
  ['a plain code block', blockOf('a', 'code', 'x = 1', { language: 'plain' }), 'Сейчас: Блок кода'],
  ['a code block of another language', blockOf('a', 'code', 'x = 1', { language: 'ts' }), 'Сейчас: Обычный'],
  ['a heading 3', blockOf('a', 'heading', 'T', { level: 3 }), 'Сейчас: H3'],
])('the sheet names %s', (_name, block, label) => {
  renderEditor(docOf(block), <StyleSheetPanel open onClose={() => {}} />);
  expect(screen.getByText('Сейчас:', { exact: false })).toHaveTextContent(label);
});

test('the sheet renders nothing while closed and closes by its button', () => {
  const closed = vi.fn();
  const first = renderEditor(docOf(paragraph('a', 'x')), <StyleSheetPanel open={false} onClose={closed} />);
  expect(screen.queryByRole('dialog')).toBeNull();
  first.unmount();
  renderEditor(docOf(paragraph('a', 'x')), <StyleSheetPanel open onClose={closed} />);
  fireEvent.click(screen.getByRole('button', { name: 'Закрыть' }));
  expect(closed).toHaveBeenCalledTimes(1);
});

describe('mark rows', () => {
  test('a selection across blocks disables every mark row; block rows still act', async () => {
    const { state } = renderEditor(docOf(paragraph('a', 'one'), paragraph('b', 'two')), <OpenRussianMenu />);
    act(() => state.editor.updateSelection(selectionOf('a', 1, 'b', 2)));
    await flush();
    const bold = screen.getByRole('menuitem', { name: /^Bold/ });
    expect(bold).toHaveAttribute('aria-disabled', 'true');
    fireEvent.mouseDown(bold);
    expect(state.doc.blocks[0].content.some((r) => r.marks.length > 0)).toBe(false);
    fireEvent.mouseDown(screen.getByRole('menuitem', { name: 'H1' }));
    expect(state.doc.blocks.map((b) => b.type)).toContain('heading');
  });

  test('within one block a row shows and toggles its mark', async () => {
    const { state } = renderEditor(docOf(paragraph('a', 'one two')), <FormatMenuButton />);
    act(() => state.editor.updateSelection(selectionOf('a', 0, 'a', 3)));
    openFormatMenu();
    const strike = screen.getByRole('menuitem', { name: /^Зачеркнутый/ });
    expect(strike).toHaveTextContent('Ctrl+Shift+S');
    expect(strike).not.toHaveAttribute('data-active');
    fireEvent.mouseDown(strike);
    expect(state.doc.blocks[0].content[0]).toEqual({ text: 'one', marks: [{ type: 'strikethrough' }] });
    openFormatMenu();
    expect(screen.getByRole('menuitem', { name: /^Зачеркнутый/ })).toHaveAttribute('data-active', 'true');
  });
});

describe('the fold control', () => {
  test('in the format menu folds the anchor block and unfolds it again', () => {
    const { state } = renderEditor(docOf(paragraph('a', 'A long line'), paragraph('b', 'next')), <FormatMenuButton />);
    act(() => state.editor.updateSelection(selectionOf('a', 2, 'b', 1)));
    openFormatMenu();
    fireEvent.mouseDown(screen.getByRole('menuitem', { name: /^Свернуть/ }));
    expect(state.doc.blocks.map((b) => b.attrs.collapsed ?? false)).toEqual([true, false]);
    openFormatMenu();
    fireEvent.mouseDown(screen.getByRole('menuitem', { name: /^Развернуть/ }));
    expect(state.doc.blocks[0].attrs.collapsed).toBeUndefined();
  });

  test('in the sheet, disabled on a block too short to fold', () => {
    const { state } = renderEditor(docOf(paragraph('a', 'x')), <StyleSheetPanel open onClose={() => {}} />);
    expect(screen.getByRole('button', { name: 'Свернуть' })).toBeDisabled();
    act(() => state.dispatch({ type: 'insertText', params: { text: 'yz' }, source: 'user' }));
    fireEvent.click(screen.getByRole('button', { name: 'Свернуть' }));
    expect(screen.getByRole('button', { name: 'Развернуть' })).toBeEnabled();
  });
});

describe('every entry has its role and visible label as its name', () => {
  test('the Russian format menu', () => {
    renderEditor(docOf(paragraph('a', 'text')), <FormatMenuButton />);
    const button = screen.getByRole('button', { name: 'Форматирование' });
    expect(button).toHaveAttribute('aria-expanded', 'false');
    openFormatMenu();
    expect(button).toHaveAttribute('aria-expanded', 'true');
    const menu = screen.getByRole('menu');
    expect(within(menu).getAllByRole('menuitem').map((row) => row.getAttribute('aria-label'))).toEqual([
      'Свернуть Ctrl+.',
      'Изображение',
      'Жирный Ctrl+B',
      'Курсив Ctrl+I',
      'Подчеркнутый Ctrl+U',
      'Зачеркнутый Ctrl+Shift+S',
      'Код в строке Ctrl+E',
      'Обычный',
      'H1',
      'H2',
      'H3',
      'Цитата',
      'Блок кода',
      'Чек',
      'Маркированный список',
      'Нумерованный список',
      'Разделитель',
      'Инфо',
      'Важно',
      'Ошибка',
      'Совет',
      'Заметка',
    ]);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  test('the callout picker', () => {
    const { state } = renderEditor(
      docOf(blockOf('a', 'callout', 'Careful', { variant: 'warning' })),
      <CalloutPicker triggerLabel="Блок" variantLabels={{ warning: 'Важно' }} />,
    );
    const trigger = screen.getByRole('button', { name: 'Блок: Важно' });
    expect(trigger).toHaveAttribute('aria-pressed', 'true');
    fireEvent.click(trigger);
    const rows = screen.getAllByRole('menuitemradio');
    expect(rows.map((r) => [r.getAttribute('aria-label'), r.getAttribute('aria-checked')])).toEqual([
      ['Info', 'false'],
      ['Важно', 'true'],
      ['Error', 'false'],
      ['Tip', 'false'],
      ['Note', 'false'],
    ]);
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Tip' }));
    expect(state.getBlockAttrs()).toMatchObject({ variant: 'tip' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Блок: Tip' }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Tip' }));
    expect(state.getBlockType()).toBe('paragraph');
  });
});

describe('the highlighter', () => {
  const pick = (label: string) => fireEvent.click(screen.getByRole('menuitemradio', { name: `Маркер: ${label}` }));

  test('a colour at a caret turns the mode on; the marker then turns it off without opening', () => {
    const { highlight } = renderEditor(docOf(paragraph('a', 'some text')), <MarkerButton />);
    const marker = screen.getByRole('button', { name: 'Маркер' });
    fireEvent.click(marker);
    expect(marker).toHaveAttribute('aria-expanded', 'true');
    pick('Green');
    expect([highlight.active, highlight.color]).toEqual([true, 'green']);
    expect(marker).toHaveAttribute('aria-pressed', 'true');
    expect(marker).toHaveAttribute('aria-expanded', 'false');
    fireEvent.click(marker);
    expect(highlight.active).toBe(false);
    expect(marker).toHaveAttribute('aria-expanded', 'false');
  });

  test('with a range a colour marks it at once and the eraser erases it, the mode staying off', () => {
    const { state, highlight } = renderEditor(docOf(paragraph('a', 'some text')), <MarkerButton />);
    act(() => state.editor.updateSelection(selectionOf('a', 0, 'a', 4)));
    const marker = screen.getByRole('button', { name: 'Маркер' });
    fireEvent.click(marker);
    pick('Pink');
    expect(state.doc.blocks[0].annotations.map((a) => a.attrs.color)).toEqual(['pink']);
    expect(highlight.active).toBe(false);
    fireEvent.click(marker);
    pick('Ластик');
    expect(state.doc.blocks[0].annotations).toEqual([]);
    expect([highlight.active, highlight.color]).toEqual([false, 'eraser']);
  });
});
