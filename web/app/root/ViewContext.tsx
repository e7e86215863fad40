import { createContext, useCallback, useContext, useEffect, useMemo, useState } from 'react';
import { addressForView, addressOf, viewFromPath, type AppView } from './view';

/** The shown top-level view and the way to switch it. */
export interface ViewContextValue {
  readonly view: AppView;
  readonly setView: (view: AppView) => void;
}

/** The view context; outside a provider the view is "editor" and `setView` does nothing. */
export const ViewContext = createContext<ViewContextValue>(
  Object.freeze({ view: 'editor' as const, setView: () => undefined }),
);

/** The nearest view context value. */
export function useView(): ViewContextValue {
  return useContext(ViewContext);
}

function currentView(): AppView {
  return typeof window === 'undefined' ? 'editor' : viewFromPath(window.location.pathname);
}

/**
 * The view kept in the page path: read when mounted and on every back/forward
 * navigation; `setView` switches at once and pushes a history entry when the
 * address changes (no reload).
 */
export function useViewRouting(): ViewContextValue {
  const [view, setViewState] = useState<AppView>(currentView);

  useEffect(() => {
    const onPopState = () => setViewState(currentView());
    window.addEventListener('popstate', onPopState);
    return () => window.removeEventListener('popstate', onPopState);
  }, []);

  const setView = useCallback((next: AppView) => {
    setViewState(next);
    const target = addressForView(next, window.location);
    if (target !== addressOf(window.location)) window.history.pushState(window.history.state, '', target);
  }, []);

  return useMemo(() => ({ view, setView }), [view, setView]);
}
