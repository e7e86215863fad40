import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { QueryKeys, type ActiveNote } from '../../api';
import type { Entity } from '../records';
import { useAiClient } from './aiClientContext';
import { describeAiError } from './describeAiError';
import { linkedNoteEntityIds } from './linkedNotes';
import { noteLinkInput, type AddEntityLink } from './noteLink';
import { runNoteAnalysis } from './runNoteAnalysis';
import type { NoteAnalysis, SimilarNoteMatch } from './types';

/** What the AI state reads of the workspace. */
export interface NoteAiOptions {
  activeNote: ActiveNote | null;
  /** The storage connection state is `connected`. */
  connected: boolean;
  isDirty: boolean;
  saveActiveNote: () => Promise<void>;
  addEntityLink: AddEntityLink;
}

/** The AI state of the open note and its actions. */
export interface NoteAi {
  aiLoading: boolean;
  aiInsightsRequested: boolean;
  aiAnalysis: NoteAnalysis | null;
  aiError: string | null;
  aiRelatedNotes: SimilarNoteMatch[];
  detailsOpen: boolean;
  /** When this note became the open note, in milliseconds. */
  sessionStartedAt: number;
  /** The ids of `aiRelatedNotes`, for the suggester to leave out. */
  relatedNoteIds: string[];
  /** Opens the details panel and starts a run unless one ran for this note and did not fail. */
  openNoteDetails(): void;
  closeNoteDetails(): void;
  /** Starts a run now (aborting nothing in flight: a run in flight wins). */
  runAnalysis(): Promise<void>;
  /** Links a related or suggested note; it leaves the related notes only when an entity came back. */
  linkRelatedNote(match: SimilarNoteMatch): Entity | null;
}

interface AiRecord {
  noteId: string | null;
  loading: boolean;
  requested: boolean;
  analysis: NoteAnalysis | null;
  error: string | null;
  related: SimilarNoteMatch[];
  open: boolean;
  sessionStartedAt: number;
}

function freshRecord(noteId: string | null): AiRecord {
  return { noteId, loading: false, requested: false, analysis: null, error: null, related: [], open: false, sessionStartedAt: Date.now() };
}

/**
 * The AI operations of the editor view for the open note. Switching notes
 * aborts the request in flight and starts afresh (panel closed, nothing
 * requested, a new session clock); so does leaving the view. Only one run is
 * in flight; a run saves unsaved changes first and sends the note only while
 * the storage is connected. An aborted run changes nothing.
 */
export function useNoteAi(options: NoteAiOptions): NoteAi {
  const client = useAiClient();
  const queryClient = useQueryClient();
  const noteId = options.activeNote?.id ?? null;

  const [record, setRecord] = useState<AiRecord>(() => freshRecord(noteId));
  let current = record;
  if (record.noteId !== noteId) {
    current = freshRecord(noteId);
    setRecord(current);
  }

  const latest = useRef({ options, record: current });
  latest.current = { options, record: current };
  const inFlight = useRef<AbortController | null>(null);

  useEffect(
    () => () => {
      inFlight.current?.abort();
      inFlight.current = null;
    },
    [noteId],
  );

  const runAnalysis = useCallback(async () => {
    const { options: start } = latest.current;
    const note = start.activeNote;
    if (note === null || inFlight.current !== null || !start.connected) return;
    const controller = new AbortController();
    inFlight.current = controller;
    const { signal } = controller;
    // Results land only on the record of the note they were asked for.
    const update = (patch: Partial<AiRecord>) => setRecord((r) => (r.noteId === note.id ? { ...r, ...patch } : r));
    update({ loading: true, requested: true, analysis: null, error: null, related: [], open: true });
    try {
      if (start.isDirty) {
        await start.saveActiveNote();
        if (signal.aborted) return;
      }
      const saved = latest.current.options.activeNote;
      const target = saved !== null && saved.id === note.id ? saved : note;
      const result = await runNoteAnalysis(client, {
        noteId: target.id,
        title: target.title,
        document: target.document,
        mood: target.mood,
        entities: target.entities,
        alreadyLinkedNoteIds: linkedNoteEntityIds(target.entities),
        signal,
      });
      if (signal.aborted) return;
      queryClient.setQueryData(QueryKeys.ai.noteAnalysis(target.id), result.analysis);
      update({ analysis: result.analysis, related: result.relatedNotes });
    } catch (error) {
      if (!signal.aborted) update({ error: describeAiError(error) });
    } finally {
      if (inFlight.current === controller) {
        inFlight.current = null;
        update({ loading: false });
      }
    }
  }, [client, queryClient]);

  const openNoteDetails = useCallback(() => {
    setRecord((r) => ({ ...r, open: true }));
    const { options: now, record: state } = latest.current;
    if (now.connected && inFlight.current === null && (!state.requested || state.error !== null)) void runAnalysis();
  }, [runAnalysis]);

  const closeNoteDetails = useCallback(() => setRecord((r) => ({ ...r, open: false })), []);

  const linkRelatedNote = useCallback((match: SimilarNoteMatch) => {
    const entity = latest.current.options.addEntityLink(noteLinkInput(match));
    if (entity !== null) setRecord((r) => ({ ...r, related: r.related.filter((m) => m.noteId !== match.noteId) }));
    return entity;
  }, []);

  const relatedNoteIds = useMemo(() => current.related.map((match) => match.noteId), [current.related]);

  return {
    aiLoading: current.loading,
    aiInsightsRequested: current.requested,
    aiAnalysis: current.analysis,
    aiError: current.error,
    aiRelatedNotes: current.related,
    detailsOpen: current.open,
    sessionStartedAt: current.sessionStartedAt,
    relatedNoteIds,
    openNoteDetails,
    closeNoteDetails,
    runAnalysis,
    linkRelatedNote,
  };
}
