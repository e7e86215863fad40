import { useEffect, useState } from 'react';

const TOUCH_QUERIES = ['(hover: none)', '(pointer: coarse)'] as const;

function hasMediaQueries(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function';
}

/** True when the device cannot hover or points coarsely; false without a window or media queries. */
export function detectTouchLayout(): boolean {
  if (!hasMediaQueries()) return false;
  return TOUCH_QUERIES.some((query) => window.matchMedia(query).matches);
}

/** The touch layout, following changes of either media query until unmount. */
export function useTouchLayout(): boolean {
  const [touch, setTouch] = useState(detectTouchLayout);
  useEffect(() => {
    if (!hasMediaQueries()) return;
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
