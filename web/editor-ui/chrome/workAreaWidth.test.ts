import { clampWorkAreaWidth, draggedWidth, keyedWidth, usableWidth, type ResizeSide } from './workAreaWidth';

describe('clampWorkAreaWidth', () => {
  test.each([
    ['inside the track', 700, 1000, 700],
    ['wider than the track', 1400, 1000, 1000],
    ['below the minimum', 300, 1000, 520],
    ['a track narrower than the minimum', 700, 400, 520],
    ['a fractional track is floored', 1200, 999.8, 999],
    ['a fractional width is rounded', 700.6, 1000, 701],
    ['an unmeasured track bounds by the width itself', 3000, null, 3000],
    ['an unmeasured track still keeps the minimum', 100, null, 520],
  ])('%s', (_case, width, track, expected) => {
    expect(clampWorkAreaWidth(width, track)).toBe(expected);
  });
});

describe('a drag moves the width by twice the travel, each edge following the pointer', () => {
  test.each<[string, ResizeSide, number, number]>([
    ['right handle 100 px to the right', 'right', 600, 800],
    ['left handle 100 px to the left', 'left', 400, 800],
    ['right handle 100 px to the left', 'right', 400, 400],
    ['left handle 100 px to the right', 'left', 600, 400],
  ])('%s', (_case, side, pointerX, expected) => {
    expect(draggedWidth(600, 500, pointerX, side)).toBe(expected);
  });

  test('a drag far inward stops at the minimum once clamped', () => {
    expect(clampWorkAreaWidth(draggedWidth(600, 500, 200, 'right'), 1000)).toBe(520);
  });
});

describe('arrow keys move the width by 24 px, reversed on the left handle', () => {
  test.each<[string, ResizeSide, number | null]>([
    ['ArrowRight', 'right', 624],
    ['ArrowLeft', 'right', 576],
    ['ArrowRight', 'left', 576],
    ['ArrowLeft', 'left', 624],
    ['ArrowUp', 'right', null],
    ['Enter', 'left', null],
  ])('%s on the %s handle', (key, side, expected) => {
    expect(keyedWidth(600, key, side)).toBe(expected);
  });
});

test.each([
  [640, 640],
  [0, null],
  [-5, null],
  [Number.POSITIVE_INFINITY, null],
  [Number.NaN, null],
  ['800', null],
  [null, null],
])('a usable width of %s is %s', (value, expected) => {
  expect(usableWidth(value)).toBe(expected);
});
