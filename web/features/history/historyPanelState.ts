/** The history panel: which revision is shown beside the current text, and a restore on its way or failed. */
export interface HistoryPanelState {
  readonly selectedId: string | null;
  readonly restoring: boolean;
  readonly error: string | null;
}

export type HistoryPanelEvent =
  | { readonly type: 'select'; readonly revisionId: string }
  | { readonly type: 'back' }
  | { readonly type: 'restore-started' }
  | { readonly type: 'restore-failed'; readonly error: string }
  | { readonly type: 'restore-done' };

export const HISTORY_PANEL_START: HistoryPanelState = { selectedId: null, restoring: false, error: null };

/** The next state; nothing else is chosen while a restore runs. */
export function historyPanelTransition(state: HistoryPanelState, event: HistoryPanelEvent): HistoryPanelState {
  switch (event.type) {
    case 'select':
      return state.restoring ? state : { selectedId: event.revisionId, restoring: false, error: null };
    case 'back':
      return state.restoring ? state : HISTORY_PANEL_START;
    case 'restore-started':
      return state.selectedId === null || state.restoring ? state : { ...state, restoring: true, error: null };
    case 'restore-failed':
      return { ...state, restoring: false, error: event.error };
    case 'restore-done':
      return HISTORY_PANEL_START;
  }
}
