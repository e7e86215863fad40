import { useEffect, useState } from 'react';

/**
 * Pixels of the window covered by an on-screen keyboard: the inner height minus
 * the visual viewport's height and top offset, rounded and never below 0; 0
 * without a window or a visual viewport.
 */
export function keyboardInset(win: Window | undefined = typeof window === 'undefined' ? undefined : window): number {
  const viewport = win?.visualViewport;
  if (!win || !viewport) return 0;
  return Math.max(0, Math.round(win.innerHeight - viewport.height - viewport.offsetTop));
}

/** The current keyboard inset, re-read on every resize and scroll of the visual viewport. */
export function useKeyboardInset(): number {
  const [inset, setInset] = useState(() => keyboardInset());
  useEffect(() => {
    const viewport = typeof window === 'undefined' ? null : window.visualViewport;
    if (!viewport) return;
    const update = () => setInset(keyboardInset());
    update();
    viewport.addEventListener('resize', update);
    viewport.addEventListener('scroll', update);
    return () => {
      viewport.removeEventListener('resize', update);
      viewport.removeEventListener('scroll', update);
    };
  }, []);
  return inset;
}
