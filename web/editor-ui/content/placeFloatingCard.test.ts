import { cardOffsetUnder, fitCardOffset, placeFloatingCard, type Rect } from './placeFloatingCard';

const rect = (left: number, top: number, width: number, height: number): Rect => ({
  left,
  top,
  width,
  height,
  right: left + width,
  bottom: top + height,
});

describe('the hover card beside its link', () => {
  const container = rect(100, 50, 700, 2000);
  const viewport = { width: 1000, height: 800 };

  test('first under the link, 6 px down, relative to the container', () => {
    expect(cardOffsetUnder(rect(300, 200, 80, 20), container)).toEqual({ top: 176, left: 200 });
  });

  test.each([
    ['fits', rect(300, 200, 80, 20), { left: 200, top: 176 }, rect(300, 226, 320, 120), { top: 176, left: 200 }],
    ['passes the right edge', rect(800, 200, 80, 20), { left: 700, top: 176 }, rect(800, 226, 320, 120), { top: 176, left: 1000 - 12 - 320 - 100 }],
    ['passes the bottom edge', rect(300, 700, 80, 20), { left: 200, top: 676 }, rect(300, 726, 320, 120), { top: 700 - 50 - 120 - 6, left: 200 }],
  ])('%s', (_name, anchor, offset, card, expected) => {
    expect(fitCardOffset(offset, card, anchor, container, viewport)).toEqual(expected);
  });

  test('never pulled left of the container', () => {
    const narrow = { width: 300, height: 800 };
    expect(fitCardOffset({ top: 0, left: 20 }, rect(120, 0, 320, 100), rect(120, 0, 10, 10), container, narrow).left).toBe(0);
  });

  test('applies the first guess at once and the correction in the next frame', () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal('innerWidth', 1000);
    vi.stubGlobal('innerHeight', 800);
    const box = document.createElement('div');
    const card = document.createElement('div');
    box.getBoundingClientRect = () => container as DOMRect;
    Object.defineProperties(card, { offsetWidth: { value: 320 }, offsetHeight: { value: 120 } });
    placeFloatingCard(card, rect(800, 200, 80, 20), box);
    expect([card.style.top, card.style.left]).toEqual(['176px', '700px']);
    frames.forEach((frame) => frame(0));
    expect([card.style.top, card.style.left]).toEqual(['176px', '568px']);
    vi.unstubAllGlobals();
  });
});
