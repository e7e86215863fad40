import { act, render, screen } from '@testing-library/react';
import { keyboardInset, useKeyboardInset } from './keyboardInset';

class FakeViewport extends EventTarget {
  height: number;
  offsetTop: number;
  constructor(height: number, offsetTop: number) {
    super();
    this.height = height;
    this.offsetTop = offsetTop;
  }
}

function fakeWindow(innerHeight: number, viewport: FakeViewport | null): Window {
  return { innerHeight, visualViewport: viewport } as unknown as Window;
}

describe('keyboardInset', () => {
  test.each([
    ['keyboard covers the bottom', 800, new FakeViewport(500.4, 0), 300],
    ['scrolled visual viewport', 800, new FakeViewport(500, 60), 240],
    ['never below zero', 800, new FakeViewport(820, 0), 0],
    ['no visual viewport', 800, null, 0],
  ])('%s', (_case, innerHeight, viewport, expected) => {
    expect(keyboardInset(fakeWindow(innerHeight, viewport))).toBe(expected);
  });

  test('the hook follows resizes and scrolls of the visual viewport', () => {
    const viewport = new FakeViewport(window.innerHeight, 0);
    vi.stubGlobal('visualViewport', viewport);
    function Probe() {
      return <output>{useKeyboardInset()}</output>;
    }
    render(<Probe />);
    expect(screen.getByRole('status')).toHaveTextContent('0');
    act(() => {
      viewport.height = window.innerHeight - 320;
      viewport.dispatchEvent(new Event('resize'));
    });
    expect(screen.getByRole('status')).toHaveTextContent('320');
    act(() => {
      viewport.offsetTop = 20;
      viewport.dispatchEvent(new Event('scroll'));
    });
    expect(screen.getByRole('status')).toHaveTextContent('300');
    vi.unstubAllGlobals();
  });
});
