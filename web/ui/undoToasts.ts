/** One message with a way back ("Отменить"), shown until acted on, closed or replaced. */
export interface UndoToast {
  readonly id: number;
  readonly message: string;
  readonly actionLabel: string;
  /** What the action does; a failure it throws is shown in place of the message. */
  readonly action: () => Promise<void>;
}

/** The toast shown: nothing, a message, its action running, or the action's failure. */
export type UndoToastState =
  | { readonly phase: 'hidden' }
  | { readonly phase: 'shown' | 'running'; readonly toast: UndoToast }
  | { readonly phase: 'failed'; readonly toast: UndoToast; readonly error: string };

export type UndoToastEvent =
  | { readonly type: 'show'; readonly toast: UndoToast }
  | { readonly type: 'run'; readonly id: number }
  | { readonly type: 'done'; readonly id: number }
  | { readonly type: 'failed'; readonly id: number; readonly error: string }
  | { readonly type: 'close'; readonly id: number };

export const NO_UNDO_TOAST: UndoToastState = { phase: 'hidden' };

/** The next state: a new toast replaces the shown one; events of a toast no longer shown change nothing. */
export function undoToastTransition(state: UndoToastState, event: UndoToastEvent): UndoToastState {
  if (event.type === 'show') return { phase: 'shown', toast: event.toast };
  if (state.phase === 'hidden' || state.toast.id !== event.id) return state;
  switch (event.type) {
    case 'run':
      return state.phase === 'running' ? state : { phase: 'running', toast: state.toast };
    case 'failed':
      return { phase: 'failed', toast: state.toast, error: event.error };
    case 'done':
    case 'close':
      return NO_UNDO_TOAST;
  }
}

/** How long a toast stays when nothing is done with it. */
export const UNDO_TOAST_MS = 10_000;

/**
 * The page's undo toasts, a plain model views subscribe to: `show` puts a
 * message up (replacing the one shown), `act` runs its action once, and a
 * toast left alone goes after `UNDO_TOAST_MS` (a running or failed one stays).
 */
export class UndoToasts {
  private state: UndoToastState = NO_UNDO_TOAST;
  private nextId = 1;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  current = (): UndoToastState => this.state;

  private dispatch(event: UndoToastEvent): void {
    const next = undoToastTransition(this.state, event);
    if (next === this.state) return;
    this.state = next;
    clearTimeout(this.timer);
    if (next.phase === 'shown') {
      const { id } = next.toast;
      this.timer = setTimeout(() => this.dispatch({ type: 'close', id }), UNDO_TOAST_MS);
    }
    for (const listener of [...this.listeners]) listener();
  }

  /** Shows a message with its action; returns its id. */
  show(message: string, actionLabel: string, action: () => Promise<void>): number {
    const id = this.nextId++;
    this.dispatch({ type: 'show', toast: { id, message, actionLabel, action } });
    return id;
  }

  /** Runs the shown toast's action (once, however often it is pressed). */
  async act(id: number): Promise<void> {
    const state = this.state;
    if (state.phase === 'hidden' || state.phase === 'running' || state.toast.id !== id) return;
    this.dispatch({ type: 'run', id });
    try {
      await state.toast.action();
      this.dispatch({ type: 'done', id });
    } catch (failure) {
      const message = failure instanceof Error && failure.message ? failure.message : 'Не удалось отменить';
      this.dispatch({ type: 'failed', id, error: message });
    }
  }

  close(id: number): void {
    this.dispatch({ type: 'close', id });
  }

  /** Closes whatever is shown (its action belongs to a user who is leaving). */
  clear(): void {
    if (this.state.phase !== 'hidden') this.close(this.state.toast.id);
  }
}

/** The page's one list of undo toasts. */
export const undoToasts = new UndoToasts();
