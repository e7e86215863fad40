import { act, render, renderHook, screen } from '@testing-library/react';
import { addressForView, viewFromPath } from './view';
import { ViewContext, useView, useViewRouting } from './ViewContext';

describe('view from the address', () => {
  test.each([
    ['/statistics', 'stats'],
    ['/statistics/', 'stats'],
    ['/statistics///', 'stats'],
    ['/statistics/day', 'editor'],
    ['/statisticsx', 'editor'],
    ['/', 'editor'],
    ['', 'editor'],
    ['/notes', 'editor'],
  ])('%j is %s', (path, view) => {
    expect(viewFromPath(path)).toBe(view);
  });

  test('the address of a view keeps query and fragment', () => {
    expect(addressForView('stats', { search: '?noteId=n1', hash: '#top' })).toBe('/statistics?noteId=n1#top');
    expect(addressForView('editor', { search: '', hash: '' })).toBe('/');
  });
});

describe('setView and history', () => {
  beforeEach(() => {
    window.history.replaceState(null, '', '/?noteId=n1#part');
  });

  test('switches to statistics and back, keeping the query and fragment, one entry each', () => {
    const { result } = renderHook(() => useViewRouting());
    expect(result.current.view).toBe('editor');
    const before = window.history.length;

    act(() => result.current.setView('stats'));
    expect(result.current.view).toBe('stats');
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/statistics?noteId=n1#part');
    expect(window.history.length).toBe(before + 1);

    act(() => result.current.setView('editor'));
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/?noteId=n1#part');
    expect(window.history.length).toBe(before + 2);
  });

  test('the view already shown adds no history entry', () => {
    const { result } = renderHook(() => useViewRouting());
    const before = window.history.length;
    act(() => result.current.setView('editor'));
    expect(window.history.length).toBe(before);
  });

  test('reads the path at start and follows back/forward', () => {
    window.history.replaceState(null, '', '/statistics/');
    const { result } = renderHook(() => useViewRouting());
    expect(result.current.view).toBe('stats');
    act(() => {
      window.history.replaceState(null, '', '/');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    expect(result.current.view).toBe('editor');
  });

  test('outside the view context the view is "editor" and setView does nothing', () => {
    function Probe() {
      const { view, setView } = useView();
      setView('stats');
      return <span>{view}</span>;
    }
    render(<Probe />);
    expect(screen.getByText('editor')).toBeInTheDocument();
    expect(window.location.pathname).toBe('/');
    const setView = vi.fn();
    render(
      <ViewContext.Provider value={{ view: 'stats', setView }}>
        <Probe />
      </ViewContext.Provider>,
    );
    expect(setView).toHaveBeenCalledWith('stats');
  });
});
