import { useEffect } from 'react';

/** The class on the document's root element while the touch application is shown. */
export const TOUCH_CLASS = 'touch-app';

/** Puts the touch class on the document's root element while `on`, and takes it off otherwise and on unmount. */
export function useTouchClass(on: boolean): void {
  useEffect(() => {
    const root = document.documentElement;
    root.classList.toggle(TOUCH_CLASS, on);
    return () => root.classList.remove(TOUCH_CLASS);
  }, [on]);
}
