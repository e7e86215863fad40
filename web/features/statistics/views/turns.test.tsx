import { act, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ChartCard } from './StatsCard';
import { useTurns } from './turns';

// Turns in a browser that has the observers: a fake IntersectionObserver
// lets a test bring a place near the view; time (frames, tasks, idle) is fake.

class FakeIntersectionObserver {
  static all: FakeIntersectionObserver[] = [];
  static near = new Set<Element>();
  readonly elements = new Set<Element>();
  constructor(readonly callback: IntersectionObserverCallback) {
    FakeIntersectionObserver.all.push(this);
  }
  observe(element: Element) {
    this.elements.add(element);
    // As the browser does, a new observer reports an element that is already near in its next frame.
    if (FakeIntersectionObserver.near.has(element)) requestAnimationFrame(() => this.report(element));
  }
  report(element: Element) {
    if (this.elements.has(element)) this.callback([{ isIntersecting: true, target: element } as unknown as IntersectionObserverEntry], this as never);
  }
  disconnect() {
    this.elements.clear();
  }
}

/** Brings the element within the observers' margin of the view. */
function comeNear(element: Element) {
  FakeIntersectionObserver.near.add(element);
  act(() => {
    for (const observer of FakeIntersectionObserver.all) observer.report(element);
  });
}

/** Lets `ms` of frames and tasks pass, rendering as the browser would after each task. */
function pass(ms: number) {
  for (let step = 0; step < ms; step += 4) act(() => vi.advanceTimersByTime(Math.min(4, ms - step)));
}

const FRAME = 16;
const IDLE = 2000;

/** Every layer mounted: which part, how many layers it has now, and when. */
let mounts: { name: string; layers: number; at: number }[] = [];

function Part({ name, layers, drawing }: { readonly name: string; readonly layers: number; readonly drawing?: unknown }) {
  const turns = useTurns(layers, drawing);
  useEffect(() => {
    if (turns.layers > 0) mounts.push({ name, layers: turns.layers, at: Date.now() });
  }, [name, turns.layers]);
  return <div ref={turns.place} data-testid={name} data-layers={turns.layers} />;
}

const layersOf = (name: string) => Number(screen.getByTestId(name).getAttribute('data-layers'));
const order = () => mounts.map((mount) => `${mount.name}${mount.layers}`);
/** The shortest time between two mounts that followed each other. */
const shortestGap = () => Math.min(...mounts.slice(1).map((mount, index) => mount.at - mounts[index]!.at));

beforeEach(() => {
  mounts = [];
  FakeIntersectionObserver.all = [];
  FakeIntersectionObserver.near = new Set();
  vi.stubGlobal('IntersectionObserver', FakeIntersectionObserver);
  vi.stubGlobal('requestIdleCallback', undefined);
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'Date'] });
});
afterEach(() => {
  // Every turn ends, so the next test starts with none open.
  act(() => vi.runAllTimers());
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('turns', () => {
  test('a part near the view gets one layer per turn, with at least one painted frame between two', () => {
    render(<Part name="chart" layers={3} />);
    pass(FRAME * 10);
    expect(layersOf('chart')).toBe(0);
    comeNear(screen.getByTestId('chart'));
    expect(layersOf('chart')).toBe(1);
    pass(FRAME * 20);
    expect(order()).toEqual(['chart1', 'chart2', 'chart3']);
    expect(shortestGap()).toBeGreaterThan(FRAME);
  });

  test('parts near the view go first, each finished before the next; a far one waits for idle time', () => {
    render(
      <>
        <Part name="opener" layers={2} />
        <Part name="far" layers={1} />
        <Part name="near" layers={2} />
      </>,
    );
    pass(IDLE - 10);
    comeNear(screen.getByTestId('opener'));
    pass(10); // idle: the far part and the near one (not near yet) ask for turns while the opener holds one
    comeNear(screen.getByTestId('near'));
    pass(FRAME * 20);
    expect(order()).toEqual(['opener1', 'opener2', 'near1', 'near2', 'far1']);
    expect(shortestGap()).toBeGreaterThan(FRAME);
  });

  test('a part that leaves the page while waiting gives up its turns', () => {
    const view = render(
      <>
        <Part name="first" layers={2} />
        <Part name="gone" layers={2} />
      </>,
    );
    comeNear(screen.getByTestId('first'));
    comeNear(screen.getByTestId('gone'));
    view.rerender(<Part name="first" layers={2} />);
    pass(FRAME * 8);
    expect(layersOf('first')).toBe(2);
    view.rerender(
      <>
        <Part name="first" layers={2} />
        <Part name="next" layers={1} />
      </>,
    );
    comeNear(screen.getByTestId('next'));
    expect(layersOf('next')).toBe(1);
  });

  test('a part whose drawing changes is drawn again from its first layer, in turns', () => {
    const view = render(<Part name="chart" layers={2} drawing="year" />);
    comeNear(screen.getByTestId('chart'));
    pass(FRAME * 8);
    view.rerender(<Part name="chart" layers={2} drawing="year" />);
    expect(layersOf('chart')).toBe(2);
    mounts = [];
    view.rerender(<Part name="chart" layers={2} drawing="another year" />);
    expect(layersOf('chart')).toBeLessThan(2);
    pass(FRAME * 8);
    expect(order()).toEqual(['chart1', 'chart2']);
    expect(shortestGap()).toBeGreaterThan(FRAME);
  });

  test('without the observers every layer is there at once', () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    render(<Part name="chart" layers={4} />);
    expect(layersOf('chart')).toBe(4);
  });
});

describe('a chart card', () => {
  test('holds its text equivalent before the chart is drawn', () => {
    render(
      <ChartCard title="Слова" height={330} summary="Слова по дням.">
        {({ layers }) => <span data-testid="chart">{layers}</span>}
      </ChartCard>,
    );
    const figure = screen.getByRole('figure', { description: 'Слова по дням.' });
    expect(screen.queryByTestId('chart')).toBeNull();
    comeNear(figure);
    pass(FRAME * 20);
    expect(screen.getByTestId('chart')).toHaveTextContent('4');
  });

  test.each([
    ['a year', 'redrawn in turns', 365, 365],
    ['a month', 'updated in place', 30, 31],
  ])('a new series of %s is %s', (_name, outcome, before, after) => {
    const card = (count: number) => (
      <ChartCard title="Слова" height={330} summary="Слова по дням." series={Array.from({ length: count }, (_, day) => ({ day }))}>
        {({ layers }) => <span data-testid="chart">{layers}</span>}
      </ChartCard>
    );
    const view = render(card(before));
    comeNear(screen.getByRole('figure'));
    pass(FRAME * 20);
    expect(screen.getByTestId('chart')).toHaveTextContent('4');
    view.rerender(card(after));
    if (outcome === 'updated in place') expect(screen.getByTestId('chart')).toHaveTextContent('4');
    else expect(screen.queryByTestId('chart')).toBeNull();
    pass(FRAME * 20);
    expect(screen.getByTestId('chart')).toHaveTextContent('4');
  });

  test.each([
    ['pointer', (figure: HTMLElement) => fireEvent.pointerEnter(figure)],
    ['focus', (figure: HTMLElement) => fireEvent.focus(figure)],
  ])('mounts the tooltip layer with the first %s and keeps it', (_name, reach) => {
    vi.stubGlobal('IntersectionObserver', undefined);
    render(
      <ChartCard title="Заметки" height={330} summary="Заметки по дням.">
        {({ pointed }) => <span data-testid="chart">{String(pointed)}</span>}
      </ChartCard>,
    );
    const figure = screen.getByRole('figure');
    expect(screen.getByTestId('chart')).toHaveTextContent('false');
    reach(figure);
    fireEvent.pointerLeave(figure);
    expect(screen.getByTestId('chart')).toHaveTextContent('true');
  });
});
