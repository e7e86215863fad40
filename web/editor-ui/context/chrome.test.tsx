import { act, render, renderHook, screen } from '@testing-library/react';
import { ChromeProvider, useChrome } from './chrome';
import { detectTouchLayout, useTouchLayout } from './touchLayout';

/** A controllable stand-in for the page's media queries. */
function installMedia(initial: Record<string, boolean>) {
  const matches = { ...initial };
  const lists = new Map<string, EventTarget & { matches: boolean; media: string }>();
  vi.stubGlobal('matchMedia', (query: string) => {
    let list = lists.get(query);
    if (!list) {
      list = Object.assign(new EventTarget(), { media: query, matches: false });
      Object.defineProperty(list, 'matches', { get: () => Boolean(matches[query]) });
      lists.set(query, list);
    }
    return list;
  });
  return {
    set(query: string, value: boolean) {
      matches[query] = value;
      lists.get(query)?.dispatchEvent(new Event('change'));
    },
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('touch layout', () => {
  test('false where the page has no media queries', () => {
    expect(detectTouchLayout()).toBe(false);
  });

  test.each([
    [{}, false],
    [{ '(hover: none)': true }, true],
    [{ '(pointer: coarse)': true }, true],
  ])('media %j gives %s', (media, touch) => {
    installMedia(media);
    expect(detectTouchLayout()).toBe(touch);
  });

  test('follows changes of either query', () => {
    const media = installMedia({});
    const { result } = renderHook(() => useTouchLayout());
    expect(result.current).toBe(false);
    act(() => media.set('(pointer: coarse)', true));
    expect(result.current).toBe(true);
    act(() => media.set('(pointer: coarse)', false));
    act(() => media.set('(hover: none)', true));
    expect(result.current).toBe(true);
  });
});

test('the chrome context: defaults without a provider; the provider derives immersive', () => {
  function Probe() {
    const chrome = useChrome();
    return <span>{JSON.stringify(chrome)}</span>;
  }
  const { unmount } = render(<Probe />);
  expect(JSON.parse(screen.getByText(/runtime/).textContent!)).toEqual({
    runtime: 'browser',
    touchLayout: false,
    chromeMode: 'immersive',
    immersive: true,
  });
  unmount();
  render(
    <ChromeProvider value={{ runtime: 'desktop', touchLayout: true, chromeMode: 'classic' }}>
      <Probe />
    </ChromeProvider>,
  );
  expect(JSON.parse(screen.getByText(/runtime/).textContent!)).toEqual({
    runtime: 'desktop',
    touchLayout: true,
    chromeMode: 'classic',
    immersive: false,
  });
});
