import type { DocPosition } from '../model/types';
import { GestureEngine, type HitTestProvider } from './GestureEngine';

// A hit test over a strip of text: x / 10 is the offset in block "a" when y < 100, in block "b" below; x < 0 hits nothing.
const provider: HitTestProvider = {
  hitTest: ({ x, y }) => (x < 0 ? null : { position: { blockId: y < 100 ? 'a' : 'b', offset: Math.floor(x / 10) }, affinity: 'after' }),
};
const at = (blockId: string, offset: number): DocPosition => ({ blockId, offset });

function engine(mode = 'highlight') {
  const gestures = new GestureEngine();
  const commits: unknown[] = [];
  let notified = 0;
  gestures.setHitTestProvider(provider);
  gestures.setToolMode(mode);
  gestures.onCommit((range, kind, attributes) => commits.push({ range, kind, attributes }));
  gestures.onPreviewChange(() => notified++);
  return { gestures, commits, notifications: () => notified };
}

afterEach(() => vi.useRealTimers());

test('a stroke previews while moving, keeps its last position over empty space and commits on release', () => {
  vi.useFakeTimers();
  const { gestures, commits } = engine();
  gestures.setHighlightColor('green');
  gestures.pointerDown({ x: 100, y: 5 });
  expect(gestures.getState()).toMatchObject({ type: 'highlightDraw', phase: 'active', startDocumentPosition: at('a', 10) });
  gestures.pointerMove({ x: 30, y: 5 });
  gestures.pointerMove({ x: -5, y: 5 });
  expect(gestures.getPreviewState()).toEqual({ range: { anchor: at('a', 10), head: at('a', 3) }, attributes: { color: 'green' } });
  gestures.pointerUp({ x: -5, y: 5 });
  expect(commits).toEqual([{ range: { anchor: at('a', 10), head: at('a', 3) }, kind: 'highlightDraw', attributes: { color: 'green' } }]);
  expect(gestures.getState().phase).toBe('ended');
  vi.runAllTimers();
  expect(gestures.getState()).toEqual({
    type: null, phase: 'idle', startPosition: { x: 0, y: 0 }, currentPosition: { x: 0, y: 0 },
    startDocumentPosition: null, currentDocumentPosition: null, startTimestamp: 0,
  });
  expect(gestures.getPreviewState()).toBeNull();
});

test('with the eraser the stroke commits as an erase', () => {
  const { gestures, commits } = engine();
  gestures.setHighlightColor('eraser');
  gestures.pointerDown({ x: 10, y: 5 });
  gestures.pointerMove({ x: 20, y: 150 });
  gestures.pointerUp({ x: 20, y: 150 });
  expect(commits).toEqual([{ range: { anchor: at('a', 1), head: at('b', 2) }, kind: 'highlightErase', attributes: { color: 'eraser' } }]);
});

test.each([
  ['outside the highlight tool', 'default', { x: 10, y: 5 }],
  ['on empty space', 'highlight', { x: -1, y: 5 }],
])('a press %s starts nothing', (_name, mode, point) => {
  const { gestures, commits, notifications } = engine(mode);
  const before = notifications();
  gestures.pointerDown(point);
  gestures.pointerMove({ x: 50, y: 5 });
  gestures.pointerUp({ x: 50, y: 5 });
  expect(commits).toEqual([]);
  expect(gestures.getPreviewState()).toBeNull();
  expect(notifications() - before).toBe(1); // only the release tells the listeners
});

test('leaving the highlight mode or cancelling drops the stroke without committing it', () => {
  for (const stop of [(g: GestureEngine) => g.setToolMode('default'), (g: GestureEngine) => g.cancelGesture()]) {
    const { gestures, commits } = engine();
    gestures.pointerDown({ x: 10, y: 5 });
    gestures.pointerMove({ x: 60, y: 5 });
    stop(gestures);
    expect(gestures.getState().phase).toBe('idle');
    gestures.pointerUp({ x: 60, y: 5 });
    expect(commits).toEqual([]);
  }
});

test('a stroke started before the previous one has reset keeps its state', () => {
  vi.useFakeTimers();
  const { gestures } = engine();
  gestures.pointerDown({ x: 10, y: 5 });
  gestures.pointerUp({ x: 10, y: 5 });
  gestures.pointerDown({ x: 40, y: 5 });
  vi.runAllTimers();
  expect(gestures.getState()).toMatchObject({ phase: 'active', startDocumentPosition: at('a', 4) });
});
