import type { Runtime } from '../../editor-ui/context';
import '../../lib/desktop/bridge';

export type { Runtime };

/** "desktop" inside the desktop shell's web view (its marker global is present), else "browser"; also without a page. */
export function detectRuntime(win: Window | undefined = typeof window === 'undefined' ? undefined : window): Runtime {
  return win?.__KOV_DESKTOP__ != null ? 'desktop' : 'browser';
}
