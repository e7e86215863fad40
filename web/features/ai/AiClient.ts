import {
  AiClientError,
  aiUrl,
  authorizedFetch,
  errorFactory,
  fetchJson,
  isRecord,
  withLeadingSlash,
  type Fetcher,
} from '../../api';
import { parseNoteAnalysis } from './parseNoteAnalysis';
import type { AnalyzeNoteRequest, FindSimilarOptions, NoteAnalysis, SimilarNoteMatch } from './types';

const createError = errorFactory(AiClientError);

/** Default `limit` of the similar-notes call. */
export const DEFAULT_SIMILAR_LIMIT = 3;

/** One match read leniently: a match without a note id is dropped; the similarity is held within 0 and 1. */
function readMatch(value: unknown): SimilarNoteMatch | null {
  if (!isRecord(value) || typeof value.noteId !== 'string' || value.noteId.trim() === '') return null;
  const similarity = typeof value.similarity === 'number' && Number.isFinite(value.similarity) ? value.similarity : 0;
  const match: SimilarNoteMatch = {
    noteId: value.noteId.trim(),
    title: typeof value.title === 'string' ? value.title.trim() : '',
    similarity: Math.min(1, Math.max(0, similarity)),
  };
  if (typeof value.preview === 'string' && value.preview.trim() !== '') match.preview = value.preview.trim();
  return match;
}

/**
 * Client of the AI service. Holds no state; every request carries the
 * service's cookies and the signed-in user's token, and fails with `AiClientError`.
 */
export class AiClient {
  private readonly baseUrl: string | null;
  private readonly fetcher: Fetcher;

  /** `baseUrl` fixes the service's address; without it the address is resolved on every call. */
  constructor(baseUrl: string | null = null, fetcher: Fetcher = authorizedFetch) {
    this.baseUrl = baseUrl === null ? null : baseUrl.replace(/\/+$/, '');
    this.fetcher = fetcher;
  }

  private post(path: string, body: unknown, signal?: AbortSignal): Promise<unknown> {
    const url = this.baseUrl === null ? aiUrl(path) : this.baseUrl + withLeadingSlash(path);
    return fetchJson(
      url,
      { method: 'POST', credentials: 'include', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body), signal },
      { fetcher: this.fetcher, createError },
    );
  }

  /** The analysis of a note, or null when the answer holds nothing usable. */
  async analyzeNote(request: AnalyzeNoteRequest, signal?: AbortSignal): Promise<NoteAnalysis | null> {
    return parseNoteAnalysis(await this.post('/ai/analyze', request, signal));
  }

  /** Stored notes similar to the text, in the service's order; empty when the answer has no matches. */
  async findSimilar(text: string, options: FindSimilarOptions = {}): Promise<SimilarNoteMatch[]> {
    const body = { text, excludeNoteId: options.excludeNoteId, limit: options.limit ?? DEFAULT_SIMILAR_LIMIT };
    const answer = await this.post('/ai/similar', body, options.signal);
    const matches = isRecord(answer) && Array.isArray(answer.matches) ? answer.matches : [];
    return matches.map(readMatch).filter((match): match is SimilarNoteMatch => match !== null);
  }
}
