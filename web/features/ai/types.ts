import type { NoteDocument } from '../../core';
import type { Entity, EntityType, MoodEntry } from '../records';

/** Body of the analyse call. */
export interface AnalyzeNoteRequest {
  noteId: string;
  /** The trimmed title, or "Без названия". */
  title: string;
  /** The plain text of the note's document. */
  text: string;
  /** The note's mood; the member is absent when the note never had one. */
  mood?: MoodEntry | null;
  entities: { name: string; type: EntityType }[];
}

/** An entity the AI proposes to tie to the note. */
export interface SuggestedEntity {
  name: string;
  type: EntityType;
  reason: string | null;
}

/** What the service says about the model behind an answer; only `model`, `name`, `id` and `cached` are read. */
export type ModelMeta = Record<string, unknown>;

/** The analysis of one note. */
export interface NoteAnalysis {
  summary: string | null;
  keywords: string[];
  reflectionQuestions: string[];
  suggestedEntities: SuggestedEntity[];
  moodInsight: string | null;
  modelMeta: ModelMeta | null;
}

/** A stored note similar to a text. */
export interface SimilarNoteMatch {
  noteId: string;
  /** May be empty. */
  title: string;
  preview?: string;
  /** From 0 to 1. */
  similarity: number;
}

/** Options of the similar-notes call. */
export interface FindSimilarOptions {
  excludeNoteId?: string;
  /** 3 when not given. */
  limit?: number;
  signal?: AbortSignal;
}

/** What `runNoteAnalysis` reads of the note. */
export interface NoteAnalysisInput {
  noteId: string;
  title: string;
  document: NoteDocument;
  mood?: MoodEntry | null;
  entities: readonly Entity[];
  alreadyLinkedNoteIds: readonly string[];
  signal?: AbortSignal;
}

/** The outcome of one AI run. */
export interface NoteAnalysisResult {
  analysis: NoteAnalysis | null;
  relatedNotes: SimilarNoteMatch[];
}
