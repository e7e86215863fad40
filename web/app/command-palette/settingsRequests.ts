import { useEffect, useRef } from 'react';

const listeners = new Set<() => void>();

/** Asks the sidebar for its settings pane; nothing happens without a sidebar listening. */
export function requestSettings(): void {
  for (const listener of listeners) listener();
}

/** Calls `onRequest` for each request for the settings made while the calling view is mounted. */
export function useSettingsRequests(onRequest: () => void): void {
  const latest = useRef(onRequest);
  latest.current = onRequest;
  useEffect(() => {
    const listener = () => latest.current();
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  }, []);
}
