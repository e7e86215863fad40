import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import type { Runtime } from './runtime';

export type ChromeMode = 'immersive' | 'classic';

/** What the whole front end reads to choose between layouts. */
export interface ChromeContextValue {
  readonly runtime: Runtime;
  readonly touchLayout: boolean;
  readonly chromeMode: ChromeMode;
  /** `chromeMode` is "immersive". */
  readonly immersive: boolean;
}

const DEFAULT_CHROME: ChromeContextValue = Object.freeze({
  runtime: 'browser',
  touchLayout: false,
  chromeMode: 'immersive',
  immersive: true,
});

/** The chrome context; without a provider it reads as a desktop-like browser in immersive chrome. */
export const ChromeContext = createContext<ChromeContextValue>(DEFAULT_CHROME);

const TOUCH_QUERIES = ['(hover: none)', '(pointer: coarse)'] as const;

/** True when the device cannot hover or points coarsely; false without a window or media queries. */
export function detectTouchLayout(): boolean {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return false;
  return TOUCH_QUERIES.some((query) => window.matchMedia(query).matches);
}

/** The touch layout, following changes of either media query. */
export function useTouchLayout(): boolean {
  const [touch, setTouch] = useState(detectTouchLayout);
  useEffect(() => {
    if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return;
    const lists = TOUCH_QUERIES.map((query) => window.matchMedia(query));
    const update = () => setTouch(detectTouchLayout());
    for (const list of lists) list.addEventListener('change', update);
    update();
    return () => {
      for (const list of lists) list.removeEventListener('change', update);
    };
  }, []);
  return touch;
}

export interface ChromeProviderProps {
  readonly value: Pick<ChromeContextValue, 'runtime' | 'touchLayout' | 'chromeMode'>;
  readonly children?: ReactNode;
}

/** Publishes the chrome value with `immersive` derived from the mode. */
export function ChromeProvider({ value, children }: ChromeProviderProps) {
  const { runtime, touchLayout, chromeMode } = value;
  const published = useMemo(
    () => ({ runtime, touchLayout, chromeMode, immersive: chromeMode === 'immersive' }),
    [runtime, touchLayout, chromeMode],
  );
  return <ChromeContext.Provider value={published}>{children}</ChromeContext.Provider>;
}

/** The nearest chrome value. */
export function useChrome(): ChromeContextValue {
  return useContext(ChromeContext);
}
