import { act, renderHook, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { QueryKeys, type ActiveNote } from '../../api';
import type { Entity } from '../records';
import { AiClientProvider } from './aiClientContext';
import { docOf, fakeAiService, jsonResponse } from './test-fixtures';
import { useNoteAi, type NoteAiOptions } from './useNoteAi';

const analysisAnswer = { summary: 'Кратко.', keywords: ['сон'] };
const noteA: ActiveNote = { id: 'note-a', title: 'Сон', document: docOf('Плохо спал всю неделю'), entities: [], isNew: false };
const noteB: ActiveNote = { ...noteA, id: 'note-b', title: 'Другая' };

type Service = ReturnType<typeof fakeAiService>;

function setup(service: Service, overrides: Partial<NoteAiOptions> = {}) {
  const queryClient = new QueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={queryClient}>
      <AiClientProvider client={service.client}>{children}</AiClientProvider>
    </QueryClientProvider>
  );
  const initial: NoteAiOptions = {
    activeNote: noteA,
    connected: true,
    isDirty: false,
    saveActiveNote: vi.fn(async () => undefined),
    addEntityLink: vi.fn((input) => ({ id: input.id ?? 'e', name: input.name, type: input.type }) as Entity),
    ...overrides,
  };
  const hook = renderHook((options: NoteAiOptions) => useNoteAi(options), { wrapper, initialProps: initial });
  return { ...hook, queryClient, options: initial };
}

/** An answer that waits until released. */
function held() {
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  return { gate, release };
}

describe('useNoteAi', () => {
  it('opens the panel and runs once; a later open only opens', async () => {
    const service = fakeAiService({
      '/ai/analyze': () => jsonResponse(analysisAnswer),
      '/ai/similar': () => jsonResponse({ matches: [{ noteId: 'note-z', title: 'Z', similarity: 0.4 }] }),
    });
    const { result, queryClient } = setup(service);
    act(() => result.current.openNoteDetails());
    expect(result.current).toMatchObject({ detailsOpen: true, aiLoading: true, aiInsightsRequested: true });
    await waitFor(() => expect(result.current.aiLoading).toBe(false));
    expect(result.current.aiAnalysis?.summary).toBe('Кратко.');
    expect(result.current.aiRelatedNotes.map((m) => m.noteId)).toEqual(['note-z']);
    expect(queryClient.getQueryData(QueryKeys.ai.noteAnalysis('note-a'))).toEqual(result.current.aiAnalysis);

    act(() => result.current.closeNoteDetails());
    act(() => result.current.openNoteDetails());
    expect(result.current.detailsOpen).toBe(true);
    expect(service.requests).toHaveLength(2);
  });

  it('does not send anything unless the storage is connected', () => {
    const service = fakeAiService({});
    const { result } = setup(service, { connected: false });
    act(() => result.current.openNoteDetails());
    expect(result.current).toMatchObject({ detailsOpen: true, aiInsightsRequested: false });
    expect(service.requests).toEqual([]);
  });

  it('saves unsaved changes before the run', async () => {
    const order: string[] = [];
    const service = fakeAiService({
      '/ai/analyze': () => (order.push('analyze'), jsonResponse(analysisAnswer)),
      '/ai/similar': () => jsonResponse({ matches: [] }),
    });
    const { result } = setup(service, { isDirty: true, saveActiveNote: vi.fn(async () => void order.push('save')) });
    act(() => result.current.openNoteDetails());
    await waitFor(() => expect(result.current.aiLoading).toBe(false));
    expect(order).toEqual(['save', 'analyze']);
  });

  it('shows a failure and runs again on the next open', async () => {
    let fail = true;
    const service = fakeAiService({
      '/ai/analyze': () => (fail ? jsonResponse({ message: '' }, 500) : jsonResponse(analysisAnswer)),
      '/ai/similar': () => jsonResponse({ matches: [] }),
    });
    const { result } = setup(service);
    act(() => result.current.openNoteDetails());
    await waitFor(() => expect(result.current.aiError).toBe('Не удалось выполнить AI-операции.'));
    fail = false;
    act(() => result.current.openNoteDetails());
    expect(result.current.aiError).toBeNull();
    await waitFor(() => expect(result.current.aiAnalysis?.summary).toBe('Кратко.'));
  });

  it('switching notes aborts the run in flight and starts afresh; its late answer changes nothing', async () => {
    const { gate, release } = held();
    const service = fakeAiService({
      '/ai/analyze': async () => (await gate, jsonResponse(analysisAnswer)),
      '/ai/similar': () => jsonResponse({ matches: [] }),
    });
    const { result, rerender, options } = setup(service);
    act(() => result.current.openNoteDetails());
    const started = result.current.sessionStartedAt;
    const signal = service.requests[0]!.signal!;
    await new Promise((resolve) => setTimeout(resolve, 5));
    rerender({ ...options, activeNote: noteB });
    expect(signal.aborted).toBe(true);
    expect(result.current).toMatchObject({ detailsOpen: false, aiLoading: false, aiInsightsRequested: false, aiAnalysis: null, aiError: null });
    expect(result.current.sessionStartedAt).toBeGreaterThanOrEqual(started + 5);
    release();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(result.current).toMatchObject({ aiAnalysis: null, aiError: null, aiInsightsRequested: false });
  });

  it('leaving the view aborts the run in flight', () => {
    const service = fakeAiService({ '/ai/analyze': () => new Promise<Response>(() => undefined), '/ai/similar': () => jsonResponse({ matches: [] }) });
    const { result, unmount } = setup(service);
    act(() => result.current.openNoteDetails());
    unmount();
    expect(service.requests[0]!.signal!.aborted).toBe(true);
  });

  it('a short note needs no request and overwrites the cached analysis with null', async () => {
    const service = fakeAiService({});
    const { result, queryClient } = setup(service, { activeNote: { ...noteA, document: docOf('коротко') } });
    queryClient.setQueryData(QueryKeys.ai.noteAnalysis('note-a'), { summary: 'старое' });
    act(() => result.current.openNoteDetails());
    await waitFor(() => expect(result.current.aiLoading).toBe(false));
    expect(queryClient.getQueryData(QueryKeys.ai.noteAnalysis('note-a'))).toBeNull();
    expect(service.requests).toEqual([]);
  });

  it('links a related note under its title, or "Без названия", and drops it only when an entity came back', async () => {
    const service = fakeAiService({
      '/ai/analyze': () => jsonResponse(analysisAnswer),
      '/ai/similar': () =>
        jsonResponse({
          matches: [
            { noteId: 'note-x', title: '  ', similarity: 0.6 },
            { noteId: 'note-y', title: 'Отказ', similarity: 0.5 },
          ],
        }),
    });
    const addEntityLink = vi.fn((input: { id?: string; name: string; type: Entity['type'] }) =>
      input.name === 'Отказ' ? null : ({ id: input.id!, name: input.name, type: input.type } as Entity),
    );
    const { result } = setup(service, { addEntityLink });
    act(() => result.current.openNoteDetails());
    await waitFor(() => expect(result.current.aiRelatedNotes).toHaveLength(2));
    const [untitled, refused] = result.current.aiRelatedNotes;
    act(() => void result.current.linkRelatedNote(untitled!));
    expect(addEntityLink).toHaveBeenLastCalledWith({ id: 'note-x', name: 'Без названия', type: 'note' });
    act(() => void result.current.linkRelatedNote(refused!));
    expect(result.current.aiRelatedNotes.map((m) => m.noteId)).toEqual(['note-y']);
  });
});
