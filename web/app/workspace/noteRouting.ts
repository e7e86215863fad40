/** The page-address parameter that names the open note. */
export const NOTE_ID_PARAM = 'noteId';

/** The note named by an address (trimmed; empty counts as none). */
export function noteIdFromAddress(href: string): string | null {
  const value = new URL(href, 'http://kov.invalid').searchParams.get(NOTE_ID_PARAM)?.trim() ?? '';
  return value === '' ? null : value;
}

/** Path, query and fragment of an address with the note parameter set (or removed for none); other parameters kept. */
export function addressWithNoteId(href: string, noteId: string | null): string {
  const url = new URL(href, 'http://kov.invalid');
  if (noteId === null) url.searchParams.delete(NOTE_ID_PARAM);
  else url.searchParams.set(NOTE_ID_PARAM, noteId);
  return url.pathname + url.search + url.hash;
}

/** What the address asks of the open note. */
export type AddressAction =
  | { readonly kind: 'none' }
  | { readonly kind: 'clear-pending' }
  | { readonly kind: 'open'; readonly id: string }
  | { readonly kind: 'replace-address'; readonly id: string | null };

/** The facts the address direction reads. */
export interface AddressFacts {
  readonly param: string | null;
  readonly connected: boolean;
  readonly loadingNoteId: string | null;
  readonly active: { readonly id: string; readonly isNew: boolean } | null;
  readonly pending: string | null;
  /** Ids whose open failed since the parameter last changed. */
  readonly failed: ReadonlySet<string>;
}

/**
 * Address → note: nothing named clears the pending mark; while connected and
 * not already loading, a named note that is not open is opened (unless it is
 * already pending); a named note whose open failed is not asked for again:
 * the address takes the open stored note's id instead.
 */
export function addressAction({ param, connected, loadingNoteId, active, pending, failed }: AddressFacts): AddressAction {
  if (param === null) return { kind: 'clear-pending' };
  if (!connected || loadingNoteId === param) return { kind: 'none' };
  if (active !== null && !active.isNew && active.id === param) return { kind: 'clear-pending' };
  if (failed.has(param)) return { kind: 'replace-address', id: active !== null && !active.isNew ? active.id : null };
  if (pending === param) return { kind: 'none' };
  return { kind: 'open', id: param };
}

/** What the open note asks of the address. */
export interface NoteAddressDecision {
  readonly rememberedNewId: string | null;
  readonly clearPending: boolean;
  readonly write: { readonly id: string; readonly mode: 'replace' | 'push' } | null;
}

/** The facts the note direction reads. */
export interface NoteFacts {
  readonly active: { readonly id: string; readonly isNew: boolean } | null;
  readonly param: string | null;
  readonly pending: string | null;
  readonly rememberedNewId: string | null;
}

/**
 * Note → address: a new note is remembered; a stored note that another open
 * is not about to replace is written into the address (replacing an entry
 * that names another note, or pushing one when a new note was just saved for
 * the first time and the address names none).
 */
export function noteAddressDecision({ active, param, pending, rememberedNewId }: NoteFacts): NoteAddressDecision {
  if (active === null) return { rememberedNewId: null, clearPending: false, write: null };
  if (active.isNew) return { rememberedNewId: active.id, clearPending: false, write: null };
  const justSaved = rememberedNewId === active.id;
  if (pending !== null) return { rememberedNewId: null, clearPending: pending === active.id, write: null };
  if (param !== null && param !== active.id) return { rememberedNewId: null, clearPending: false, write: { id: active.id, mode: 'replace' } };
  if (justSaved && param === null) return { rememberedNewId: null, clearPending: false, write: { id: active.id, mode: 'push' } };
  return { rememberedNewId: null, clearPending: false, write: null };
}
