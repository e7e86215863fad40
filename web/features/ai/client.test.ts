import { AiClientError } from '../../api';
import { docOf, fakeAiService, jsonResponse } from './test-fixtures';
import { findRelatedNotes, runNoteAnalysis } from './runNoteAnalysis';
import type { NoteAnalysisInput } from './types';

const analysisAnswer = { summary: 'Про сон и работу.', keywords: ['сон'], reflectionQuestions: [], suggestedEntities: [], moodInsight: null, modelMeta: null };

describe('AiClient', () => {
  it('posts the analysis request as JSON and reads the answer leniently', async () => {
    const service = fakeAiService({ '/ai/analyze': () => jsonResponse({ ...analysisAnswer, summary: '  Про сон и работу.  ' }) });
    const request = { noteId: 'note-1', title: 'Сон', text: 'Плохо спал всю неделю', entities: [] };
    expect(await service.client.analyzeNote(request)).toMatchObject({ summary: 'Про сон и работу.' });
    const [sent] = service.requests;
    expect(sent).toMatchObject({ path: '/ai/analyze', method: 'POST', body: request });
    expect(sent!.headers.get('Content-Type')).toBe('application/json');
    expect(sent!.headers.get('Accept')).toBe('application/json');
  });

  it('asks for three similar notes by default and reads matches leniently', async () => {
    const service = fakeAiService({
      '/ai/similar': () =>
        jsonResponse({
          matches: [
            { noteId: ' note-2 ', title: ' План ', preview: '  ', similarity: 1.4 },
            { title: 'без id' },
            { noteId: 'note-3', similarity: 'high', preview: ' начало ' },
          ],
        }),
    });
    expect(await service.client.findSimilar('текст')).toEqual([
      { noteId: 'note-2', title: 'План', similarity: 1 },
      { noteId: 'note-3', title: '', preview: 'начало', similarity: 0 },
    ]);
    expect(service.requests[0]!.body).toEqual({ text: 'текст', limit: 3 });
  });

  it.each<[string, unknown]>([
    ['no matches member', {}],
    ['an empty body', null],
  ])('gives no matches for %s', async (_name, body) => {
    const service = fakeAiService({ '/ai/similar': () => (body === null ? new Response('', { status: 200 }) : jsonResponse(body)) });
    expect(await service.client.findSimilar('текст', { excludeNoteId: 'note-1', limit: 10 })).toEqual([]);
    expect(service.requests[0]!.body).toEqual({ text: 'текст', excludeNoteId: 'note-1', limit: 10 });
  });

  it('fails with AiClientError carrying the status, code and message', async () => {
    const service = fakeAiService({ '/ai/analyze': () => jsonResponse({ error: 'text_too_short', message: 'Слишком коротко' }, 400) });
    const error = await service.client.analyzeNote({ noteId: 'n', title: 't', text: 'x', entities: [] }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AiClientError);
    expect(error).toMatchObject({ name: 'AiClientError', statusCode: 400, code: 'text_too_short', message: 'Слишком коротко' });
  });
});

function input(text: string, extra: Partial<NoteAnalysisInput> = {}): NoteAnalysisInput {
  return { noteId: 'note-1', title: '  ', document: docOf(text), entities: [], alreadyLinkedNoteIds: [], ...extra };
}

describe('runNoteAnalysis', () => {
  it('sends nothing for a text of nine characters', async () => {
    const service = fakeAiService({});
    expect(await runNoteAnalysis(service.client, input('  123456789  '))).toEqual({ analysis: null, relatedNotes: [] });
    expect(service.requests).toEqual([]);
  });

  it('sends both requests in parallel on one signal for ten characters', async () => {
    const service = fakeAiService({
      '/ai/analyze': () => jsonResponse(analysisAnswer),
      '/ai/similar': () => jsonResponse({ matches: [{ noteId: 'note-2', title: 'Два', similarity: 0.5 }] }),
    });
    const controller = new AbortController();
    const mood = { value: 80, label: 'good' as const, currentActivities: [], plannedActivities: [], recordedAt: '2025-01-01T00:00:00Z' };
    const result = await runNoteAnalysis(
      service.client,
      input('1234567890', { signal: controller.signal, mood, entities: [{ id: 'e1', name: 'Анна', type: 'person', categoryId: 'people' }] }),
    );
    expect(result.analysis?.summary).toBe('Про сон и работу.');
    expect(result.relatedNotes.map((m) => m.noteId)).toEqual(['note-2']);
    const analyse = service.requests.find((r) => r.path === '/ai/analyze')!;
    expect(analyse.body).toEqual({ noteId: 'note-1', title: 'Без названия', text: '1234567890', mood, entities: [{ name: 'Анна', type: 'person' }] });
    expect(service.requests.every((r) => r.signal === controller.signal)).toBe(true);
  });

  it('leaves the mood out for a note that never had one and sends null when it was cleared', async () => {
    const service = fakeAiService({ '/ai/analyze': () => jsonResponse(analysisAnswer), '/ai/similar': () => jsonResponse({ matches: [] }) });
    await runNoteAnalysis(service.client, input('достаточно текста'));
    await runNoteAnalysis(service.client, input('достаточно текста', { mood: null }));
    const bodies = service.requests.filter((r) => r.path === '/ai/analyze').map((r) => r.body);
    expect('mood' in bodies[0]!).toBe(false);
    expect(bodies[1]!.mood).toBeNull();
  });

  it('treats a failed similar-notes request as no related notes', async () => {
    const service = fakeAiService({ '/ai/analyze': () => jsonResponse(analysisAnswer), '/ai/similar': () => jsonResponse({}, 503) });
    expect((await runNoteAnalysis(service.client, input('достаточно текста'))).relatedNotes).toEqual([]);
  });

  it('fails when the analysis fails', async () => {
    const service = fakeAiService({ '/ai/analyze': () => jsonResponse({ message: 'Нет связи' }, 502), '/ai/similar': () => jsonResponse({ matches: [] }) });
    await expect(runNoteAnalysis(service.client, input('достаточно текста'))).rejects.toMatchObject({ statusCode: 502, message: 'Нет связи' });
  });
});

describe('findRelatedNotes', () => {
  it('drops the note itself, linked notes and repeats among ten asked, keeping five', async () => {
    const ids = ['note-1', 'note-2', 'linked', 'note-2', 'note-3', 'note-4', 'note-5', 'note-6', 'note-7'];
    const service = fakeAiService({ '/ai/similar': () => jsonResponse({ matches: ids.map((noteId) => ({ noteId, title: noteId, similarity: 0.5 })) }) });
    const kept = await findRelatedNotes(service.client, { noteId: 'note-1', text: 'текст', alreadyLinkedNoteIds: ['linked'] });
    expect(kept.map((m) => m.noteId)).toEqual(['note-2', 'note-3', 'note-4', 'note-5', 'note-6']);
    expect(service.requests[0]!.body).toEqual({ text: 'текст', excludeNoteId: 'note-1', limit: 10 });
  });
});
