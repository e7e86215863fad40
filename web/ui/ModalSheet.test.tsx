import { fireEvent, render, screen } from '@testing-library/react';
import { ModalSheet } from './ModalSheet';
import { SheetDragTracker } from './sheetDrag';

function backdrop(): HTMLElement {
  return document.querySelector<HTMLElement>('[data-modal-backdrop]')!;
}

describe('ModalSheet', () => {
  afterEach(() => {
    document.body.style.overflow = '';
  });

  test('Escape anywhere closes', () => {
    const onClose = vi.fn();
    render(<ModalSheet touchLayout={false} onClose={onClose}>Содержимое</ModalSheet>);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['backdrop itself, closeOnBackdrop', true, 'backdrop', 1],
    ['inside the panel, closeOnBackdrop', true, 'panel', 0],
    ['backdrop itself, closeOnBackdrop off', false, 'backdrop', 0],
  ] as const)('mouse press on the %s', (_case, closeOnBackdrop, where, calls) => {
    const onClose = vi.fn();
    render(
      <ModalSheet touchLayout={false} onClose={onClose} closeOnBackdrop={closeOnBackdrop}>
        <p>Текст</p>
      </ModalSheet>,
    );
    fireEvent.mouseDown(where === 'backdrop' ? backdrop() : screen.getByText('Текст'));
    expect(onClose).toHaveBeenCalledTimes(calls);
  });

  test('renders on the page body, above the page, as a dialog', () => {
    const { container } = render(<ModalSheet touchLayout={false} onClose={() => {}}>x</ModalSheet>);
    expect(container).toBeEmptyDOMElement();
    expect(backdrop().parentElement).toBe(document.body);
    expect(backdrop()).toHaveClass('z-[500]');
    expect(screen.getByRole('dialog')).toHaveTextContent('x');
  });

  test.each([
    ['no content', {}],
    ['only two of the three slots', { header: 'h', body: 'b' }],
  ])('renders nothing with %s', (_case, slots) => {
    render(<ModalSheet touchLayout onClose={() => {}} {...slots} />);
    expect(backdrop()).toBeNull();
  });

  test('slot form on touch: drag handle, header, own scrolling body, footer', () => {
    render(<ModalSheet touchLayout onClose={() => {}} header={<h2>Заголовок</h2>} body={<p>Тело</p>} footer={<p>Низ</p>} />);
    const dialog = screen.getByRole('dialog');
    const parts = Array.from(dialog.children);
    expect(parts[0]).toHaveAttribute('data-sheet-handle');
    expect(parts.map((part) => part.textContent)).toEqual(['', 'Заголовок', 'Тело', 'Низ']);
    expect(parts[2]).toHaveClass('overflow-y-auto', 'overscroll-contain');
  });

  test('desktop free form shows the children alone', () => {
    render(<ModalSheet touchLayout={false} onClose={() => {}}><p>Только это</p></ModalSheet>);
    expect(document.querySelector('[data-sheet-handle]')).toBeNull();
  });

  test.each([
    ['touch locks by default', true, undefined, 'hidden'],
    ['desktop does not by default', false, undefined, 'scroll'],
    ['desktop when asked', false, true, 'hidden'],
  ])('body scroll: %s, and the previous value returns on close', (_case, touchLayout, lockBodyScroll, whileOpen) => {
    document.body.style.overflow = 'scroll';
    const { unmount } = render(
      <ModalSheet touchLayout={touchLayout} lockBodyScroll={lockBodyScroll} onClose={() => {}}>x</ModalSheet>,
    );
    expect(document.body.style.overflow).toBe(whileOpen);
    unmount();
    expect(document.body.style.overflow).toBe('scroll');
  });
});

describe('drag to close', () => {
  // Moves in steps of `step` px every `every` ms, then releases.
  function drag(total: number, step: number, every: number): boolean {
    const tracker = new SheetDragTracker(100, 0);
    let y = 100;
    let t = 0;
    while (Math.abs(y - 100) < Math.abs(total)) {
      y += Math.sign(total) * step;
      t += every;
      tracker.move(y, t);
    }
    return tracker.release();
  }

  test.each([
    ['a quick 50 px flick closes', 50, 10, 5, true],
    ['a slow 50 px drag springs back', 50, 5, 50, false],
    ['a slow 100 px drag closes', 100, 5, 50, true],
    ['a quick 30 px flick is too short', 30, 10, 5, false],
  ])('%s', (_case, total, step, every, closes) => {
    expect(drag(total, step, every)).toBe(closes);
  });

  test('dragging upward never lifts the sheet above its resting place', () => {
    const tracker = new SheetDragTracker(300, 0);
    expect(tracker.move(200, 10)).toBe(0);
    expect(tracker.move(320, 20)).toBe(20);
    expect(tracker.move(250, 30)).toBe(0);
    expect(tracker.release()).toBe(false);
  });

  test('the handle drives the sheet on touch with dragging enabled', () => {
    const onClose = vi.fn();
    render(<ModalSheet touchLayout touchDragToClose onClose={onClose}><p>Лист</p></ModalSheet>);
    const handle = document.querySelector<HTMLElement>('[data-sheet-handle]')!;
    const panel = screen.getByRole('dialog');
    fireEvent.pointerDown(handle, { isPrimary: true, button: 0, pointerId: 1, clientY: 400 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientY: 430 });
    expect(panel.style.transform).toBe('translateY(30px)');
    expect(panel.style.transition).toBe('none');
    fireEvent.pointerUp(handle, { pointerId: 1, clientY: 430 });
    expect(panel.style.transform).toBe('translateY(0px)');
    expect(panel.style.transition).toContain('220ms');
    fireEvent.pointerDown(handle, { isPrimary: true, button: 0, pointerId: 1, clientY: 400 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientY: 500 });
    fireEvent.pointerUp(handle, { pointerId: 1, clientY: 500 });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('without touchDragToClose the handle does not move the sheet', () => {
    render(<ModalSheet touchLayout onClose={() => {}}><p>Лист</p></ModalSheet>);
    const handle = document.querySelector<HTMLElement>('[data-sheet-handle]')!;
    fireEvent.pointerDown(handle, { isPrimary: true, button: 0, pointerId: 1, clientY: 400 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientY: 600 });
    expect(screen.getByRole('dialog').style.transform).toBe('translateY(0px)');
  });
});
