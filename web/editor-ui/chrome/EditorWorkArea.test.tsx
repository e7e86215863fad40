import { fireEvent, screen, within } from '@testing-library/react';
import type { ComponentProps } from 'react';
import { docOf, paragraph, renderEditor } from '../test-support';
import { EditorWorkArea } from './EditorWorkArea';

const TRACK_WIDTH = 1000;
const doc = docOf(paragraph('p1', 'Утренние мысли'));

// jsdom lays nothing out: the track reports a fixed width, everything else none.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const width = this.classList.contains('kov-editor-work-area') ? TRACK_WIDTH : 0;
    return { x: 0, y: 0, top: 0, left: 0, right: width, bottom: 0, width, height: 0, toJSON: () => ({}) } as DOMRect;
  });
});

afterEach(() => vi.restoreAllMocks());

function renderArea(props: Partial<ComponentProps<typeof EditorWorkArea>> = {}) {
  const onContentWidthChange = vi.fn();
  const onContentWidthCommit = vi.fn();
  const onOuterContextMenu = vi.fn();
  const rendered = renderEditor(
    doc,
    <EditorWorkArea
      enableWidthResize
      contentWidthPx={600}
      titleSlot={<input aria-label="Название" />}
      pinnedHeaderSlot={<div data-testid="header">шапка</div>}
      onContentWidthChange={onContentWidthChange}
      onContentWidthCommit={onContentWidthCommit}
      onOuterContextMenu={onOuterContextMenu}
      {...props}
    />,
  );
  const track = rendered.container.querySelector<HTMLElement>('.kov-editor-work-area')!;
  const handles = () => screen.queryAllByRole('button', { name: 'Изменить ширину редактора' });
  const handle = (side: 'left' | 'right') => handles().find((element) => element.dataset.resizeSide === side)!;
  return { ...rendered, track, handles, handle, onContentWidthChange, onContentWidthCommit, onOuterContextMenu };
}

describe('dragging a handle', () => {
  test.each([
    ['right', 100, 800],
    ['left', -100, 800],
    ['right', -300, 520],
  ] as const)('the %s handle moved %s px reports every move and commits once on release: %s px', (side, travel, expected) => {
    const area = renderArea();
    fireEvent.pointerDown(area.handle(side), { clientX: 500, pointerId: 1 });
    expect(area.track.dataset.resizing).toBe('true');
    expect(document.documentElement.style.cursor).toBe('ew-resize');
    expect(document.body.style.userSelect).toBe('none');
    fireEvent.pointerMove(window, { clientX: 500 + travel / 2 });
    fireEvent.pointerMove(window, { clientX: 500 + travel });
    expect(area.onContentWidthChange).toHaveBeenLastCalledWith(expected);
    expect(area.onContentWidthCommit).not.toHaveBeenCalled();
    fireEvent.pointerUp(window, { clientX: 500 + travel });
    expect(area.onContentWidthCommit).toHaveBeenCalledTimes(1);
    expect(area.onContentWidthCommit).toHaveBeenCalledWith(expected);
    expect(area.track.dataset.resizing).toBe('false');
    expect(document.documentElement.style.cursor).toBe('');
    expect(document.body.style.userSelect).toBe('');
    fireEvent.pointerMove(window, { clientX: 0 });
    expect(area.onContentWidthChange).toHaveBeenCalledTimes(3);
  });

  test('a cancelled pointer ends the drag with a commit as well', () => {
    const area = renderArea();
    fireEvent.pointerDown(area.handle('right'), { clientX: 500, pointerId: 1 });
    fireEvent.pointerMove(window, { clientX: 530 });
    fireEvent.pointerCancel(window);
    expect(area.onContentWidthCommit).toHaveBeenCalledWith(660);
  });

  test('unmounting mid-drag gives the page its cursor and selection back', () => {
    const area = renderArea();
    fireEvent.pointerDown(area.handle('right'), { clientX: 500, pointerId: 1 });
    area.unmount();
    expect(document.documentElement.style.cursor).toBe('');
    expect(document.body.style.userSelect).toBe('');
  });
});

test('arrow keys on a handle commit ±24 px each, reversed on the left handle, from the last width', () => {
  const area = renderArea();
  fireEvent.keyDown(area.handle('right'), { key: 'ArrowRight' });
  fireEvent.keyDown(area.handle('right'), { key: 'ArrowRight' });
  fireEvent.keyDown(area.handle('left'), { key: 'ArrowRight' });
  fireEvent.keyDown(area.handle('left'), { key: 'ArrowUp' });
  expect(area.onContentWidthCommit.mock.calls.map(([width]) => width)).toEqual([624, 648, 624]);
});

test.each([
  ['a stored width wider than the track shows clamped to it', { contentWidthPx: 2400 }, '1000px', 'true'],
  ['no stored width takes the full width', { contentWidthPx: null }, '100%', 'false'],
  ['a stored width that is not a positive number is ignored', { contentWidthPx: -20 }, '100%', 'false'],
])('%s', (_case, props, width, resized) => {
  const area = renderArea(props);
  expect(area.track.style.getPropertyValue('--kov-editor-work-area-width')).toBe(width);
  expect(area.track.dataset.editorResized).toBe(resized);
  expect(area.onContentWidthCommit).not.toHaveBeenCalled();
});

test('on touch there are no handles, no side panels and no stored width', () => {
  const area = renderArea({ touchLayout: true, contentWidthPx: 700 });
  expect(area.handles()).toHaveLength(0);
  expect(area.container.querySelector('.kov-editor-work-area-panel')).toBeNull();
  expect(area.track.dataset.editorResized).toBe('false');
  expect(area.container.querySelector('.kov-editor-work-area-content-square')).not.toBeNull();
});

test('side panels show only with resizing and focus panels on', () => {
  expect(renderArea().container.querySelectorAll('.kov-editor-work-area-panel')).toHaveLength(2);
  expect(renderArea({ focusPanelsEnabled: false }).container.querySelectorAll('.kov-editor-work-area-panel')).toHaveLength(0);
});

describe('right clicks', () => {
  test.each([
    ['the title field', () => screen.getAllByRole('textbox', { name: 'Название' }).at(-1)!],
    ['the pinned header', () => screen.getAllByTestId('header').at(-1)!],
    ['the space beside the work area', (area: ReturnType<typeof renderArea>) => area.track],
  ])('on %s go to the outer menu', (_case, target) => {
    const area = renderArea();
    fireEvent.contextMenu(target(area), { clientX: 40, clientY: 50 });
    expect(area.onOuterContextMenu).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  test('in the text open the editor menu, not the outer one', () => {
    const area = renderArea();
    const editable = area.container.querySelector<HTMLElement>('.kov-editable')!;
    fireEvent.contextMenu(editable.querySelector('.kov-block') ?? editable, { clientX: 40, clientY: 50 });
    expect(area.onOuterContextMenu).not.toHaveBeenCalled();
    expect(within(document.body).getByRole('menu')).toBeInTheDocument();
  });
});

test('the pinned header comes before the title, and the title before the text', () => {
  const area = renderArea();
  const order = [area.getByTestId('header'), area.getByRole('textbox', { name: 'Название' }), area.container.querySelector('.kov-editable')!];
  expect(order[0].compareDocumentPosition(order[1]) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  expect(order[1].compareDocumentPosition(order[2]) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
});
