import { useEffect, useState } from 'react';

/**
 * How many of `count` parts are mounted: one more after each painted frame,
 * starting with the first. A large report is drawn part by part, so no single
 * task holds the page for all of its charts at once; later reports that
 * replace it keep every part mounted.
 */
export function useStagedMount(count: number): number {
  const [mounted, setMounted] = useState(1);
  useEffect(() => {
    if (mounted >= count) return;
    let timer = 0;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => setMounted((value) => value + 1), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [mounted, count]);
  return mounted;
}
