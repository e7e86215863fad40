import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { addressOf } from '../root/view';
import { addressAction, addressWithNoteId, noteAddressDecision, noteIdFromAddress } from './noteRouting';
import type { NotesWorkspace } from './useNotesWorkspace';

/** The routing actions of the controller. */
export interface NoteRouting {
  handleSelectNote(id: string): void;
  handleCreateNote(): void;
  handleNavigateFromEditor(id: string): void;
  /**
   * Before a note is deleted: clears the pending open, and the address never
   * opens that note again (it takes the open note's id instead).
   */
  beforeDelete(id: string): void;
  /** Before a new note takes the place of the one the address names: a new entry without `noteId`. */
  detachAddress(): void;
}

function currentParam(): string | null {
  return noteIdFromAddress(window.location.href);
}

/**
 * Keeps the open note in the address parameter `noteId` in both directions:
 * the address opens the note it names (once: a note whose open failed is not
 * asked for again until the parameter changes, and the address takes the
 * open note's id instead); the open stored note writes its id back. The
 * pending mark names the note an open is bringing, so the two directions do
 * not fight.
 */
export function useNoteRouting(workspace: NotesWorkspace, closeDrawer: () => void): NoteRouting {
  const [param, setParam] = useState<string | null>(currentParam);
  const pending = useRef<string | null>(null);
  const rememberedNewId = useRef<string | null>(null);
  const failed = useRef(new Set<string>());
  const paramRef = useRef(param);

  const acceptParam = useCallback((next: string | null) => {
    if (next !== paramRef.current) failed.current.clear();
    paramRef.current = next;
    setParam(next);
  }, []);

  useEffect(() => {
    const onPopState = () => acceptParam(currentParam());
    window.addEventListener('popstate', onPopState);
    return () => window.removeEventListener('popstate', onPopState);
  }, [acceptParam]);

  const writeParam = useCallback(
    (id: string | null, mode: 'replace' | 'push') => {
      const target = addressWithNoteId(window.location.href, id);
      if (target !== addressOf(window.location)) {
        if (mode === 'push') window.history.pushState(window.history.state, '', target);
        else window.history.replaceState(window.history.state, '', target);
      }
      acceptParam(noteIdFromAddress(window.location.href));
    },
    [acceptParam],
  );

  const { flush, openNote, createNote, activeNote, loadingNoteId, session } = workspace;

  const activeId = activeNote?.id ?? null;
  const activeIsNew = activeNote?.isNew ?? false;
  const connected = session.status === 'connected';
  const [failures, setFailures] = useState(0);

  const openPending = useCallback(
    (id: string) => {
      pending.current = id;
      flush();
      void openNote(id).then((result) => {
        if (pending.current === id) pending.current = null;
        if (result === 'failed') {
          failed.current.add(id);
          setFailures((count) => count + 1);
        }
      });
    },
    [flush, openNote],
  );

  useEffect(() => {
    const action = addressAction({
      param,
      connected,
      loadingNoteId,
      active: activeId === null ? null : { id: activeId, isNew: activeIsNew },
      pending: pending.current,
      failed: failed.current,
    });
    if (action.kind === 'clear-pending') pending.current = null;
    else if (action.kind === 'replace-address') writeParam(action.id, 'replace');
    else if (action.kind === 'open') openPending(action.id);
  }, [param, connected, loadingNoteId, activeId, activeIsNew, failures, openPending, writeParam]);

  useEffect(() => {
    const decision = noteAddressDecision({
      active: activeId === null ? null : { id: activeId, isNew: activeIsNew },
      param,
      pending: pending.current,
      rememberedNewId: rememberedNewId.current,
    });
    rememberedNewId.current = decision.rememberedNewId;
    if (decision.clearPending) pending.current = null;
    if (decision.write !== null) writeParam(decision.write.id, decision.write.mode);
  }, [activeId, activeIsNew, param, writeParam]);

  const handleSelectNote = useCallback(
    (id: string) => {
      if (id === activeId) {
        writeParam(id, 'replace');
        closeDrawer();
        return;
      }
      pending.current = id;
      writeParam(id, 'push');
      openPending(id);
      closeDrawer();
    },
    [activeId, closeDrawer, openPending, writeParam],
  );

  const handleCreateNote = useCallback(() => {
    pending.current = null;
    writeParam(null, 'push');
    flush();
    createNote();
    closeDrawer();
  }, [closeDrawer, createNote, flush, writeParam]);

  const handleNavigateFromEditor = useCallback(
    (id: string) => {
      if (id === activeId) return;
      pending.current = id;
      writeParam(id, 'push');
      openPending(id);
    },
    [activeId, openPending, writeParam],
  );

  const beforeDelete = useCallback((id: string) => {
    pending.current = null;
    failed.current.add(id);
  }, []);

  const detachAddress = useCallback(() => {
    pending.current = null;
    writeParam(null, 'push');
  }, [writeParam]);

  return useMemo(
    () => ({ handleSelectNote, handleCreateNote, handleNavigateFromEditor, beforeDelete, detachAddress }),
    [handleSelectNote, handleCreateNote, handleNavigateFromEditor, beforeDelete, detachAddress],
  );
}
