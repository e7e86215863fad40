import { extractPlainText } from '../../core';
import { UNTITLED_NOTE_TITLE } from '../../api';
import type { AiClient } from './AiClient';
import type { AnalyzeNoteRequest, NoteAnalysisInput, NoteAnalysisResult, SimilarNoteMatch } from './types';

/** Texts shorter than this (trimmed) are never sent for analysis. */
export const MIN_ANALYSIS_TEXT = 10;

/** How many similar notes are asked for, and how many related notes are kept. */
export const RELATED_REQUEST_LIMIT = 10;
export const RELATED_KEEP = 5;

/** The analyse call's body for a note whose plain text is `text`. */
export function buildAnalyzeRequest(input: NoteAnalysisInput, text: string): AnalyzeNoteRequest {
  const request: AnalyzeNoteRequest = {
    noteId: input.noteId,
    title: input.title.trim() || UNTITLED_NOTE_TITLE,
    text,
    entities: input.entities.map((entity) => ({ name: entity.name, type: entity.type })),
  };
  if (input.mood !== undefined) request.mood = input.mood;
  return request;
}

/** What `findRelatedNotes` reads. */
export interface RelatedNotesInput {
  noteId: string;
  text: string;
  alreadyLinkedNoteIds: readonly string[];
  signal?: AbortSignal;
}

/**
 * Up to five notes similar to the text, in the service's order, without the
 * note itself, the notes already linked to it and repeats (ten are asked for).
 */
export async function findRelatedNotes(client: AiClient, input: RelatedNotesInput): Promise<SimilarNoteMatch[]> {
  const excluded = new Set([input.noteId, ...input.alreadyLinkedNoteIds]);
  const matches = await client.findSimilar(input.text, { excludeNoteId: input.noteId, limit: RELATED_REQUEST_LIMIT, signal: input.signal });
  const kept: SimilarNoteMatch[] = [];
  for (const match of matches) {
    if (excluded.has(match.noteId)) continue;
    excluded.add(match.noteId);
    kept.push(match);
    if (kept.length === RELATED_KEEP) break;
  }
  return kept;
}

/**
 * Analyses a note and finds its related notes in parallel, on one abort
 * signal. A text under ten characters sends nothing and gives no analysis; a
 * failed related-notes request gives an empty list, a failed analysis fails the run.
 */
export async function runNoteAnalysis(client: AiClient, input: NoteAnalysisInput): Promise<NoteAnalysisResult> {
  const text = extractPlainText(input.document);
  if (text.trim().length < MIN_ANALYSIS_TEXT) return { analysis: null, relatedNotes: [] };
  const [analysis, relatedNotes] = await Promise.all([
    client.analyzeNote(buildAnalyzeRequest(input, text), input.signal),
    findRelatedNotes(client, { noteId: input.noteId, text, alreadyLinkedNoteIds: input.alreadyLinkedNoteIds, signal: input.signal }).catch(
      () => [] as SimilarNoteMatch[],
    ),
  ]);
  return { analysis, relatedNotes };
}
