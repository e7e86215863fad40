import { createContext, useContext, useMemo, type ReactNode } from 'react';

/** Which host runs the page: the desktop shell's web view or an ordinary browser. */
export type Runtime = 'desktop' | 'browser';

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

export interface ChromeProviderProps {
  readonly value: Pick<ChromeContextValue, 'runtime' | 'touchLayout' | 'chromeMode'>;
  readonly children?: ReactNode;
}

/** Publishes the chrome value with `immersive` derived from the mode; a new object only when a field changes. */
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
