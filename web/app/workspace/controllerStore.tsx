import { createContext, useCallback, useContext, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { NotesWorkspaceController } from './controller';

/** Holds the latest controller value and tells subscribers when it changes. */
export class ControllerStore {
  private listeners = new Set<() => void>();

  constructor(private value: NotesWorkspaceController) {}

  get(): NotesWorkspaceController {
    return this.value;
  }

  set(value: NotesWorkspaceController): void {
    if (value === this.value) return;
    this.value = value;
    for (const listener of [...this.listeners]) listener();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}

const ControllerContext = createContext<ControllerStore | null>(null);

/** Publishes a controller value to the views below; they re-render only for what they read. */
export function NotesWorkspaceControllerProvider({ value, children }: { value: NotesWorkspaceController; children?: ReactNode }) {
  const [store] = useState(() => new ControllerStore(value));
  useLayoutEffect(() => store.set(value), [store, value]);
  return <ControllerContext.Provider value={store}>{children}</ControllerContext.Provider>;
}

function useStore(): ControllerStore {
  const store = useContext(ControllerContext);
  if (store === null) throw new Error('NotesWorkspaceControllerProvider is missing');
  return store;
}

/** The whole controller; the view re-renders on every change of it. */
export function useNotesWorkspaceController(): NotesWorkspaceController {
  const store = useStore();
  return useSyncExternalStore(store.subscribe, () => store.get());
}

function shallowEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const keysA = Object.keys(a);
  if (keysA.length !== Object.keys(b).length) return false;
  return keysA.every((key) => Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/**
 * A part of the controller: the view re-renders only when the selected value
 * changes (compared member by member). The selector also receives its
 * previous answer, so a hidden view can keep showing what it showed.
 */
export function useNotesWorkspaceSelector<T>(select: (controller: NotesWorkspaceController, previous: T | undefined) => T): T {
  const store = useStore();
  const last = useRef<{ controller: NotesWorkspaceController; selected: T } | null>(null);
  const selectRef = useRef(select);
  selectRef.current = select;
  const getSnapshot = useCallback(() => {
    const controller = store.get();
    if (last.current !== null && last.current.controller === controller) return last.current.selected;
    const selected = selectRef.current(controller, last.current?.selected);
    if (last.current !== null && shallowEqual(last.current.selected, selected)) {
      last.current = { controller, selected: last.current.selected };
    } else {
      last.current = { controller, selected };
    }
    return last.current.selected;
  }, [store]);
  return useSyncExternalStore(store.subscribe, getSnapshot);
}
