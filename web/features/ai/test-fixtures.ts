// Documents and a fake AI service shared by this feature's tests.
import { vi } from 'vitest';
import { AiClient } from './AiClient';
import { createBlock, createDocument, type Block, type Mark, type NoteDocument, type TextRun } from '../../core';

/** A run of text with the given marks. */
export function run(text: string, ...marks: Mark[]): TextRun {
  return { text, marks };
}

/** A paragraph of runs (plain strings become unmarked runs), with optional child blocks. */
export function para(content: string | TextRun[], children: Block[] = []): Block {
  const runs = typeof content === 'string' ? [run(content)] : content;
  return { ...createBlock('paragraph', runs), children };
}

/** A document of the given top-level blocks (plain strings become paragraphs). */
export function docOf(...blocks: (string | Block)[]): NoteDocument {
  return createDocument(blocks.map((block) => (typeof block === 'string' ? para(block) : block)));
}

/** A note-link mark. */
export function noteLink(noteId: string, noteTitle?: string): Mark {
  return { type: 'noteLink', attrs: noteTitle === undefined ? { noteId } : { noteId, noteTitle } };
}

/** One request the fake AI service received. */
export interface AiRequest {
  path: string;
  method: string;
  headers: Headers;
  body: Record<string, unknown>;
  signal: AbortSignal | undefined;
}

type Answer = (request: AiRequest) => Response | Promise<Response>;

/** A JSON response. */
export function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

/**
 * An AI client whose requests go to in-memory answers per path
 * ("/ai/analyze", "/ai/similar"); every request is recorded.
 */
export function fakeAiService(answers: Partial<Record<'/ai/analyze' | '/ai/similar', Answer>>) {
  const requests: AiRequest[] = [];
  const fetcher = vi.fn(async (input: string, init: RequestInit = {}) => {
    const path = new URL(input).pathname;
    const request: AiRequest = {
      path,
      method: init.method ?? 'GET',
      headers: new Headers(init.headers),
      body: JSON.parse(String(init.body ?? '{}')) as Record<string, unknown>,
      signal: init.signal ?? undefined,
    };
    requests.push(request);
    const answer = answers[path as keyof typeof answers];
    if (!answer) throw new Error(`unexpected request ${path}`);
    return answer(request);
  });
  return { client: new AiClient('http://ai.test/', fetcher), requests, fetcher };
}
