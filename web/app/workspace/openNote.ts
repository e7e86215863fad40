import type { ActiveNote } from '../../api';

/** One opening of a note in the editor, with how far its words have reached the server. */
export interface OpenedNote {
  readonly note: ActiveNote;
  /** The editor instance: a new key rebuilds the editor from `note.document`. */
  readonly editorKey: string;
  /** Numbers the openings of this page, so an answer for an earlier opening is told apart. */
  readonly origin: number;
  /** Counts the changes made since the note opened. */
  readonly revision: number;
  /** The revision the server holds (0 when the note opened, or a new note has nothing yet). */
  readonly savedRevision: number;
  /** The version the server holds (what the next save is written on); absent while nothing is stored. */
  readonly savedVersion?: number;
  /** When the server last stored the note. */
  readonly lastSavedAt: string | null;
  /** Why the last save did not arrive, while the words wait for the next try. */
  readonly trouble: SaveTrouble | null;
}

/** Why saving waits: the server is out of reach (tried again by itself), or it refused the save. */
export type SaveTrouble = { readonly kind: 'offline' } | { readonly kind: 'refused'; readonly message: string };

/**
 * The life of the open note. `loading` keeps the note that was open until
 * the next one arrives (it stays editable, so no key is lost); `saving`
 * while a save of this opening runs; `conflict` when the server holds a
 * newer version (the words stay, no save is sent); `deleting` while the
 * note is being deleted; `leaving` once the page or the session is going
 * (nothing new is started).
 */
export type OpenNoteState =
  | { readonly phase: 'none' }
  | { readonly phase: 'loading'; readonly noteId: string; readonly seq: number; readonly from: SettledState }
  | { readonly phase: 'editing'; readonly open: OpenedNote }
  | { readonly phase: 'saving'; readonly open: OpenedNote; readonly savingRevision: number }
  | { readonly phase: 'conflict'; readonly open: OpenedNote; readonly message: string }
  | { readonly phase: 'deleting'; readonly open: OpenedNote }
  | { readonly phase: 'leaving'; readonly open: OpenedNote };

/** A state other than loading: what a load started from and returns to if it fails. */
export type SettledState = Exclude<OpenNoteState, { readonly phase: 'loading' }>;

/** The state without a load under way: the one the load started from. */
export function settledState(state: OpenNoteState): SettledState {
  return state.phase === 'loading' ? state.from : state;
}

/** Everything that happens to the open note. */
export type OpenNoteEvent =
  | { readonly type: 'created'; readonly note: ActiveNote; readonly origin: number; readonly edited: boolean }
  | { readonly type: 'load-started'; readonly noteId: string; readonly seq: number }
  | { readonly type: 'loaded'; readonly seq: number; readonly note: ActiveNote; readonly origin: number; readonly editorKey: string; readonly edited: boolean }
  | { readonly type: 'load-failed'; readonly seq: number }
  | { readonly type: 'edited'; readonly noteId: string; readonly change: (note: ActiveNote) => ActiveNote }
  | { readonly type: 'save-started'; readonly origin: number; readonly revision: number }
  | { readonly type: 'saved'; readonly origin: number; readonly revision: number; readonly version: number; readonly updatedAt: string }
  | { readonly type: 'save-failed'; readonly origin: number; readonly trouble: SaveTrouble }
  | { readonly type: 'conflicted'; readonly origin: number; readonly message: string }
  | { readonly type: 'delete-started'; readonly noteId: string }
  | { readonly type: 'delete-failed'; readonly noteId: string }
  | { readonly type: 'leaving' }
  | { readonly type: 'closed' };

/** Nothing open. */
export const NO_OPEN_NOTE: OpenNoteState = { phase: 'none' };

/** The opening shown by the state: the loading state shows the note it is replacing. */
export function openedNote(state: OpenNoteState): OpenedNote | null {
  const settled = settledState(state);
  return settled.phase === 'none' ? null : settled.open;
}

/** Whether the opening has changes the server does not hold. */
export function isOpenDirty(open: OpenedNote | null): boolean {
  return open !== null && open.savedRevision !== open.revision;
}

function fresh(note: ActiveNote, origin: number, editorKey: string, edited: boolean): OpenedNote {
  const open: OpenedNote = {
    note,
    editorKey,
    origin,
    revision: edited ? 1 : 0,
    savedRevision: 0,
    lastSavedAt: note.isNew ? null : (note.updatedAt ?? null),
    trouble: null,
  };
  return note.isNew || note.version === undefined ? open : { ...open, savedVersion: note.version };
}

/** The same phase around another opening. */
function withOpen(state: SettledState, open: OpenedNote): SettledState {
  return state.phase === 'none' ? state : { ...state, open };
}

/** Events about the note already open: while the next one loads, they apply to the state the load started from. */
type OpenEvent = Extract<OpenNoteEvent, { readonly type: 'edited' | 'save-started' | 'saved' | 'save-failed' | 'conflicted' }>;

function isOpenEvent(event: OpenNoteEvent): event is OpenEvent {
  return event.type === 'edited' || event.type === 'save-started' || event.type === 'saved' || event.type === 'save-failed' || event.type === 'conflicted';
}

function current(state: SettledState, origin: number): OpenedNote | null {
  const open = openedNote(state);
  return open !== null && open.origin === origin ? open : null;
}

/**
 * The next state after an event. Events about an earlier opening or an
 * earlier load change nothing; the compiler checks that every phase and
 * event is handled.
 */
export function openNoteTransition(state: OpenNoteState, event: OpenNoteEvent): OpenNoteState {
  if (isOpenEvent(event)) {
    if (state.phase !== 'loading') return settledTransition(state, event);
    const from = settledTransition(state.from, event);
    return from === state.from ? state : { ...state, from };
  }
  switch (event.type) {
    case 'created':
      return { phase: 'editing', open: fresh(event.note, event.origin, `${event.note.id}:draft`, event.edited) };
    case 'load-started':
      return { phase: 'loading', noteId: event.noteId, seq: event.seq, from: settledState(state) };
    case 'loaded':
      if (state.phase !== 'loading' || state.seq !== event.seq) return state;
      return { phase: 'editing', open: fresh(event.note, event.origin, event.editorKey, event.edited) };
    case 'load-failed':
      if (state.phase !== 'loading' || state.seq !== event.seq) return state;
      return state.from;
    case 'delete-started': {
      const open = openedNote(state);
      if (open === null || open.note.id !== event.noteId || state.phase === 'loading') return state;
      return { phase: 'deleting', open };
    }
    case 'delete-failed':
      return state.phase === 'deleting' && state.open.note.id === event.noteId ? { phase: 'editing', open: state.open } : state;
    case 'leaving': {
      const open = openedNote(state);
      return open === null ? state : { phase: 'leaving', open };
    }
    case 'closed':
      return NO_OPEN_NOTE;
  }
}

function settledTransition(state: SettledState, event: OpenEvent): SettledState {
  switch (event.type) {
    case 'edited': {
      const open = openedNote(state);
      if (open === null || open.note.id !== event.noteId || state.phase === 'deleting') return state;
      const note = event.change(open.note);
      if (note === open.note) return state;
      return withOpen(state, { ...open, note, revision: open.revision + 1 });
    }
    case 'save-started': {
      const open = current(state, event.origin);
      if (open === null || (state.phase !== 'editing' && state.phase !== 'saving')) return state;
      return { phase: 'saving', open, savingRevision: event.revision };
    }
    case 'saved': {
      const open = current(state, event.origin);
      if (open === null) return state;
      const savedRevision = Math.max(open.savedRevision, event.revision);
      // The note keeps its identity (the views skip a redraw); only a first save turns it into a stored one.
      const note = open.note.isNew ? { ...open.note, isNew: false, version: event.version, updatedAt: event.updatedAt } : open.note;
      const next: OpenedNote = { ...open, note, savedRevision, savedVersion: event.version, lastSavedAt: event.updatedAt, trouble: null };
      if (state.phase === 'saving') return { phase: 'editing', open: next };
      return withOpen(state, next);
    }
    case 'save-failed': {
      const open = current(state, event.origin);
      if (open === null) return state;
      const next: OpenedNote = { ...open, trouble: event.trouble };
      if (state.phase === 'saving') return { phase: 'editing', open: next };
      return withOpen(state, next);
    }
    case 'conflicted': {
      const open = current(state, event.origin);
      if (open === null || state.phase === 'deleting' || state.phase === 'leaving') return state;
      return { phase: 'conflict', open: { ...open, trouble: null }, message: event.message };
    }
  }
}

/** Why the open note is being left. */
export type LeaveReason =
  | 'switch'
  | 'new-note'
  | 'restore'
  | 'delete'
  | 'sign-out'
  | 'statistics'
  | 'page-leave'
  | 'window-close'
  | 'conflict-reload'
  | 'signed-out-elsewhere'
  | 'session-end';

/**
 * What becomes of the unsaved words when the note is left: whether they are
 * written to browser storage, and how they are sent ('queue' beside the
 * page's other saves, 'wait' the same while the caller waits, 'keepalive' as
 * the page goes, 'none').
 */
export interface LeavePlan {
  readonly draft: boolean;
  readonly send: 'none' | 'queue' | 'wait' | 'keepalive';
}

const NOTHING: LeavePlan = { draft: false, send: 'none' };

/**
 * The one rule for unsaved words on leaving, whatever the reason: words
 * that never reached the server are always written to browser storage
 * first (dropped again once the server holds them), then sent unless they
 * conflict, the note is being deleted, the session is gone, or the person
 * chose to load the stored version. `worthKeeping` says whether a new note
 * has anything in it.
 */
export function leavePlan(state: OpenNoteState, reason: LeaveReason, worthKeeping: boolean): LeavePlan {
  const settled = settledState(state);
  const open = openedNote(settled);
  if (open === null || !isOpenDirty(open) || !worthKeeping) return NOTHING;
  if (settled.phase === 'deleting') return NOTHING;
  if (settled.phase === 'conflict' || reason === 'conflict-reload' || reason === 'signed-out-elsewhere') return { draft: true, send: 'none' };
  if (reason === 'page-leave') return { draft: true, send: 'keepalive' };
  if (reason === 'sign-out' || reason === 'statistics' || reason === 'window-close') return { draft: true, send: 'wait' };
  return { draft: true, send: 'queue' };
}
