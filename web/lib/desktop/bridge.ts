/** A notification the page asks the desktop to show while its window has no focus. */
export interface DesktopNotification {
  readonly title: string;
  readonly body?: string;
  /** Handed back with the open event when the notification is clicked. */
  readonly target?: string;
}

/** The desktop shell's bridge global, present only in the shell's own pages. */
export interface DesktopBridge {
  readonly version: string;
  /** Where the services the shell found or started answer; wins over the build's origin. */
  readonly serviceOrigin?: string;
  /** Tells the shell the open note's title (empty when none is open). */
  readonly setTitle?: (title: string) => void;
  readonly notify?: (notification: DesktopNotification) => void;
}

declare global {
  interface Window {
    readonly __KOV_DESKTOP__?: DesktopBridge;
  }
}

/** The event the page gets when one of its desktop notifications is clicked; `detail` is its target. */
export const DESKTOP_OPEN_EVENT = 'kov-desktop-open';

/** The bridge of the page's window, or null outside the desktop shell (and without a page). */
export function desktopBridge(win: Window | undefined = typeof window === 'undefined' ? undefined : window): DesktopBridge | null {
  return win?.__KOV_DESKTOP__ ?? null;
}

/** The services' origin the desktop shell names, or null when it names none. */
export function desktopServiceOrigin(win?: Window): string | null {
  const origin = desktopBridge(win)?.serviceOrigin;
  return typeof origin === 'string' && origin.trim() !== '' ? origin.trim() : null;
}
