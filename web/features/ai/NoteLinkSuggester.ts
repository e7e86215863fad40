import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import type { NoteDocument } from '../../core';
import { QueryKeys } from '../../api';
import type { Entity } from '../records';
import { useAiClient } from './aiClientContext';
import { findSuggestionAnchor, type AnchorRect } from './suggestionAnchor';
import { shouldRequerySimilar, suggestionKey, suggestionText } from './suggestionText';
import type { SimilarNoteMatch } from './types';
import { useDebouncedValue } from './useDebouncedValue';

/** The text must rest this long before it counts. */
export const SUGGESTION_PAUSE_MS = 800;
/** Below this many characters no query is made. */
export const MIN_SUGGESTION_TEXT = 40;
/** `limit` of the similar-notes request. */
export const SUGGESTION_LIMIT = 3;
/**
 * A match less similar than this is not offered. On the AI bench's labelled
 * topics (bench/server/insight_load.cpp) 93 % of the matches at or above 0.10
 * share the note's topic, against 66 % at 0.05 and half of them unfiltered.
 */
export const SUGGESTION_MIN_SIMILARITY = 0.1;
/** An answer for the same text is reused this long without a request. */
export const SUGGESTION_FRESH_MS = 300_000;
/** An answer nothing asks for is dropped after this. */
export const SUGGESTION_CACHE_MS = 900_000;

/** Inputs of the suggester. */
export interface NoteLinkSuggesterInput {
  activeNoteId: string | null;
  document: NoteDocument | null;
  /** The note was never saved. */
  isNew: boolean;
  /** Ids of the note's entities of type `note`. */
  alreadyLinkedNoteIds: readonly string[];
  /** Further ids not to offer (the related notes of the details panel). */
  suppressedNoteIds?: readonly string[];
  /** False while the storage is not connected or a picker, panel, sheet or menu is open. */
  enabled: boolean;
  /** Links the match; returning null means nothing was linked, and the card stays. */
  onLink: (match: SimilarNoteMatch) => Entity | null | void;
}

/** A suggestion on show. */
export interface NoteLinkSuggestion {
  match: SimilarNoteMatch;
  anchorRect: AnchorRect;
  /** Hides the card; the note is not offered again for this note. */
  dismiss: () => void;
  /** Links the note and hides the card. */
  onLink: () => void;
}

interface TypedText {
  noteId: string | null;
  text: string;
}

const NOTHING_TYPED: TypedText = { noteId: null, text: '' };
const IDLE_QUERY = { activeNoteId: '', text: '', limit: 0 };

/** A short fingerprint of a text and its length (FNV-1a, 32 bits). */
function textFingerprint(text: string): string {
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193);
  }
  return `${text.length}:${(hash >>> 0).toString(36)}`;
}
const NO_IDS: readonly string[] = [];

/**
 * The note-link suggester of the editor view (a hook: call it once per
 * render). While the user writes a stored note it waits for an 800 ms pause,
 * needs 40 characters, asks for three similar notes and asks again only after
 * a substantial change; it returns the best match that is not the note
 * itself, not linked, not suppressed, similar enough and not yet shown for this note, placed
 * at the caret. Each note is offered at most once per open note for the
 * suggester's lifetime; losing or regaining window focus or a visibility
 * change hides the card.
 */
export function NoteLinkSuggester(input: NoteLinkSuggesterInput): NoteLinkSuggestion | null {
  const client = useAiClient();
  const { activeNoteId, enabled, isNew } = input;
  const alreadyLinked = input.alreadyLinkedNoteIds;
  const suppressed = input.suppressedNoteIds ?? NO_IDS;

  const text = useMemo(() => suggestionText(input.document), [input.document]);
  const typed = useMemo<TypedText>(() => ({ noteId: activeNoteId, text }), [activeNoteId, text]);
  const settled = useDebouncedValue(typed, SUGGESTION_PAUSE_MS, NOTHING_TYPED);
  const settledText = settled.noteId === activeNoteId ? settled.text : '';
  const eligible = !isNew && activeNoteId !== null && activeNoteId !== '' && settledText.length >= MIN_SUGGESTION_TEXT;

  const [query, setQuery] = useState<TypedText>(NOTHING_TYPED);
  const lastQueried = useRef<TypedText | null>(null);
  const shownKeys = useRef(new Set<string>());
  const shownKey = useRef<string | null>(null);
  const lastNoteId = useRef(activeNoteId);
  const onLinkRef = useRef(input.onLink);
  onLinkRef.current = input.onLink;
  const [suggestion, setSuggestion] = useState<NoteLinkSuggestion | null>(null);

  const hide = useCallback(() => {
    shownKey.current = null;
    setSuggestion(null);
  }, []);

  useEffect(() => {
    if (lastNoteId.current === activeNoteId) return;
    lastNoteId.current = activeNoteId;
    lastQueried.current = null;
    setQuery(NOTHING_TYPED);
    hide();
  }, [activeNoteId, hide]);

  useEffect(() => {
    if (!eligible) {
      lastQueried.current = null;
      setQuery(NOTHING_TYPED);
      return;
    }
    if (!enabled) return;
    const previous = lastQueried.current?.noteId === activeNoteId ? lastQueried.current.text : null;
    if (!shouldRequerySimilar(previous, settledText)) return;
    lastQueried.current = { noteId: activeNoteId, text: settledText };
    setQuery({ noteId: activeNoteId, text: settledText });
  }, [activeNoteId, settledText, enabled, eligible]);

  const queryText = query.noteId === activeNoteId ? query.text : '';
  const due = enabled && eligible && queryText.length >= MIN_SUGGESTION_TEXT;
  const params = due ? { activeNoteId: activeNoteId ?? '', text: queryText, limit: SUGGESTION_LIMIT } : IDLE_QUERY;
  // The cache key names the text by a fingerprint taken once per query, never the whole text on every render.
  const textKey = useMemo(() => textFingerprint(params.text), [params.text]);
  const answer = useQuery({
    queryKey: QueryKeys.ai.similar({ activeNoteId: params.activeNoteId, text: textKey, limit: params.limit }),
    queryFn: ({ signal }) =>
      client.findSimilar(params.text, { excludeNoteId: params.activeNoteId || undefined, limit: SUGGESTION_LIMIT, signal }),
    enabled: due,
    staleTime: SUGGESTION_FRESH_MS,
    gcTime: SUGGESTION_CACHE_MS,
    retry: false,
  });

  useEffect(() => {
    if (!due) hide();
  }, [due, hide]);

  const exclusions = [activeNoteId ?? '', ...alreadyLinked, ...suppressed].join('\n');
  useEffect(() => {
    const matches = answer.data;
    if (!due || matches === undefined) return;
    const excluded = new Set(exclusions.split('\n'));
    const keyOf = (match: SimilarNoteMatch) => suggestionKey(activeNoteId, match.noteId);
    const pick = matches.find((match) => {
      if (excluded.has(match.noteId) || match.similarity < SUGGESTION_MIN_SIMILARITY) return false;
      const key = keyOf(match);
      return key === shownKey.current || !shownKeys.current.has(key);
    });
    if (pick === undefined) {
      hide();
      return;
    }
    const key = keyOf(pick);
    if (key === shownKey.current) return;
    const anchorRect = findSuggestionAnchor();
    if (anchorRect === null) {
      hide();
      return;
    }
    shownKeys.current.add(key);
    shownKey.current = key;
    setSuggestion({
      match: pick,
      anchorRect,
      dismiss: () => {
        shownKeys.current.add(key);
        hide();
      },
      onLink: () => {
        const linked = onLinkRef.current(pick);
        shownKeys.current.add(key);
        if (linked !== null) hide();
      },
    });
  }, [answer.data, due, activeNoteId, exclusions, hide]);

  useEffect(() => {
    if (suggestion === null) return;
    window.addEventListener('blur', hide);
    window.addEventListener('focus', hide);
    document.addEventListener('visibilitychange', hide);
    return () => {
      window.removeEventListener('blur', hide);
      window.removeEventListener('focus', hide);
      document.removeEventListener('visibilitychange', hide);
    };
  }, [suggestion, hide]);

  return suggestion;
}
