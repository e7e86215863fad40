import { act, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { AiClientProvider } from './aiClientContext';
import { docOf, fakeAiService, jsonResponse } from './test-fixtures';
import { NoteLinkSuggester, type NoteLinkSuggesterInput } from './NoteLinkSuggester';
import { NoteLinkSuggestionPopup, suggestionPopupPosition } from './NoteLinkSuggestionPopup';
import type { SimilarNoteMatch } from './types';

type HostProps = NoteLinkSuggesterInput & { onOpen?: (noteId: string) => void };

function Host(props: HostProps) {
  const suggestion = NoteLinkSuggester(props);
  return (
    <>
      <div data-kov-editable="true" />
      {suggestion && (
        <NoteLinkSuggestionPopup
          match={suggestion.match}
          anchorRect={suggestion.anchorRect}
          onOpen={props.onOpen}
          onLink={suggestion.onLink}
          onDismiss={suggestion.dismiss}
        />
      )}
    </>
  );
}

const match = (noteId: string, title = noteId, preview?: string, similarity = 0.42): SimilarNoteMatch => ({ noteId, title, similarity, ...(preview ? { preview } : {}) });

/** Text of exactly `length` characters. */
const textOf = (length: number) => 'мысли о сне '.repeat(20).slice(0, length);

function setup(answer: (text: string) => SimilarNoteMatch[], overrides: Partial<HostProps> = {}) {
  const service = fakeAiService({ '/ai/similar': (request) => jsonResponse({ matches: answer(String(request.body.text)) }) });
  const queryClient = new QueryClient();
  const props: HostProps = {
    activeNoteId: 'note-a',
    document: docOf(''),
    isNew: false,
    alreadyLinkedNoteIds: [],
    enabled: true,
    onLink: vi.fn(() => ({ id: 'x', name: 'x', type: 'note' as const })),
    ...overrides,
  };
  const view = render(
    <QueryClientProvider client={queryClient}>
      <AiClientProvider client={service.client}>
        <Host {...props} />
      </AiClientProvider>
    </QueryClientProvider>,
  );
  let current = props;
  const update = (next: Partial<HostProps>) => {
    current = { ...current, ...next };
    view.rerender(
      <QueryClientProvider client={queryClient}>
        <AiClientProvider client={service.client}>
          <Host {...current} />
        </AiClientProvider>
      </QueryClientProvider>,
    );
  };
  const type = (text: string) => update({ document: docOf(text) });
  const similarRequests = () => service.requests.filter((r) => r.path === '/ai/similar');
  return { service, props, update, type, similarRequests };
}

const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
/** The typing pause, then enough turns for the request and its answer to land. */
const pause = async () => {
  await wait(800);
  for (let turn = 0; turn < 3; turn += 1) await wait(20);
};
const card = () => screen.queryByRole('status');

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('NoteLinkSuggester', () => {
  it('asks nothing for 39 characters and once, after the pause, for 40', async () => {
    const { type, similarRequests } = setup(() => [match('note-b', 'План', 'Начало плана')]);
    type(textOf(39));
    await wait(2000);
    expect(similarRequests()).toHaveLength(0);
    type(textOf(40));
    await wait(799);
    expect(similarRequests()).toHaveLength(0);
    await pause();
    expect(similarRequests().map((r) => r.body)).toEqual([{ text: textOf(40), excludeNoteId: 'note-a', limit: 3 }]);
    expect(card()).toHaveTextContent('План');
    expect(card()).toHaveTextContent('42%');
    expect(card()).toHaveTextContent('Начало плана');
    expect(card()).toHaveAttribute('aria-live', 'polite');
  });

  it('typing keeps postponing the query until it rests for 800 ms', async () => {
    const { type, similarRequests } = setup(() => []);
    for (let extra = 0; extra < 20; extra += 1) {
      type(textOf(40) + 'ж'.repeat(extra));
      await wait(500);
    }
    expect(similarRequests()).toHaveLength(0);
    await pause();
    expect(similarRequests()).toHaveLength(1);
  });

  it('asks again only after 160 more characters', async () => {
    const { type, similarRequests } = setup(() => []);
    const base = textOf(40);
    type(base);
    await pause();
    type(base + 'ж'.repeat(159));
    await pause();
    expect(similarRequests()).toHaveLength(1);
    type(base + 'ж'.repeat(160));
    await pause();
    expect(similarRequests()).toHaveLength(2);
  });

  it('skips the note itself, linked notes and the related notes of the panel', async () => {
    const { type } = setup(() => [match('note-a'), match('linked'), match('related'), match('note-d', 'Четвёртая')], {
      alreadyLinkedNoteIds: ['linked'],
      suppressedNoteIds: ['related'],
    });
    type(textOf(60));
    await pause();
    expect(card()).toHaveTextContent('Четвёртая');
  });

  it('offers no match below the similarity worth showing', async () => {
    const { type } = setup(() => [match('faint', 'Слабая', undefined, 0.06), match('close', 'Близкая', undefined, 0.1)]);
    type(textOf(60));
    await pause();
    expect(card()).toHaveTextContent('Близкая');
    expect(card()).not.toHaveTextContent('Слабая');
  });

  it('never offers a dismissed note again for this note; the next match comes instead', async () => {
    const { type } = setup(() => [match('note-b', 'Первая'), match('note-c', 'Вторая')]);
    type(textOf(60));
    await pause();
    fireEvent.click(screen.getByRole('button', { name: 'Закрыть подсказку' }));
    expect(card()).toBeNull();
    type(textOf(60) + 'ж'.repeat(200));
    await pause();
    expect(card()).toHaveTextContent('Вторая');
  });

  it('Escape dismisses the card', async () => {
    const { type } = setup(() => [match('note-b')]);
    type(textOf(60));
    await pause();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(card()).toBeNull();
  });

  it.each([
    ['the window losing focus', () => fireEvent.blur(window)],
    ['the window gaining focus', () => fireEvent.focus(window)],
    ['a visibility change', () => fireEvent(document, new Event('visibilitychange'))],
  ])('%s hides the card, and the note is not offered again', async (_name, happen) => {
    const { type } = setup(() => [match('note-b', 'Первая')]);
    type(textOf(60));
    await pause();
    expect(card()).not.toBeNull();
    act(happen);
    expect(card()).toBeNull();
    type(textOf(60) + 'ж'.repeat(200));
    await pause();
    expect(card()).toBeNull();
  });

  it('links once: the card goes and the note is never offered again', async () => {
    const { type, props, update } = setup(() => [match('note-b', 'План')]);
    type(textOf(60));
    await pause();
    fireEvent.click(screen.getByRole('button', { name: 'Связать с заметкой План' }));
    expect(props.onLink).toHaveBeenCalledTimes(1);
    expect(props.onLink).toHaveBeenCalledWith(match('note-b', 'План'));
    expect(card()).toBeNull();
    update({ alreadyLinkedNoteIds: [] });
    type(textOf(60) + 'ж'.repeat(200));
    await pause();
    expect(card()).toBeNull();
    expect(props.onLink).toHaveBeenCalledTimes(1);
  });

  it('keeps the card when nothing was linked', async () => {
    const { type } = setup(() => [match('note-b', 'План')], { onLink: () => null });
    type(textOf(60));
    await pause();
    fireEvent.click(screen.getByRole('button', { name: 'Связать с заметкой План' }));
    expect(card()).not.toBeNull();
  });

  it('offers the open button only when the host can open notes', async () => {
    const onOpen = vi.fn();
    const { type } = setup(() => [match('note-b', '')], { onOpen });
    type(textOf(60));
    await pause();
    const open = screen.getByRole('button', { name: 'Открыть заметку Без названия' });
    expect(open).toHaveAttribute('title', 'Открыть заметку');
    fireEvent.click(open);
    expect(onOpen).toHaveBeenCalledWith('note-b');
  });

  it.each<[string, Partial<HostProps>]>([
    ['a new note', { isNew: true }],
    ['a disabled suggester', { enabled: false }],
    ['no open note', { activeNoteId: null }],
  ])('%s gets no suggestion', async (_name, overrides) => {
    const { type, similarRequests } = setup(() => [match('note-b')], overrides);
    type(textOf(80));
    await wait(2000);
    expect(similarRequests()).toHaveLength(0);
    expect(card()).toBeNull();
  });

  it('disabling hides the card; switching notes starts afresh but keeps what was shown for the first note', async () => {
    const { type, update, similarRequests } = setup(() => [match('note-b', 'План')]);
    type(textOf(60));
    await pause();
    update({ enabled: false });
    expect(card()).toBeNull();
    update({ enabled: true, activeNoteId: 'note-c' });
    await pause();
    expect(card()).toHaveTextContent('План');
    expect(similarRequests().at(-1)!.body).toMatchObject({ excludeNoteId: 'note-c' });
    update({ activeNoteId: 'note-a' });
    expect(card()).toBeNull();
    await pause();
    expect(card()).toBeNull();
  });

  it('shows nothing after a failed request and does not retry it', async () => {
    const service = fakeAiService({ '/ai/similar': () => jsonResponse({ message: 'нет' }, 500) });
    const queryClient = new QueryClient();
    render(
      <QueryClientProvider client={queryClient}>
        <AiClientProvider client={service.client}>
          <Host activeNoteId="note-a" document={docOf(textOf(60))} isNew={false} alreadyLinkedNoteIds={[]} enabled onLink={vi.fn()} />
        </AiClientProvider>
      </QueryClientProvider>,
    );
    await wait(5000);
    expect(service.requests).toHaveLength(1);
    expect(card()).toBeNull();
  });
});

describe('suggestionPopupPosition', () => {
  it.each<[string, { top: number; left: number }, boolean, number, { top: number; left: number }]>([
    ['88 px above without a preview', { top: 300, left: 100 }, false, 1200, { top: 212, left: 100 }],
    ['128 px above with a preview', { top: 300, left: 100 }, true, 1200, { top: 172, left: 100 }],
    ['never above 12 px', { top: 50, left: 100 }, true, 1200, { top: 12, left: 100 }],
    ['kept inside a narrow window', { top: 300, left: 500 }, false, 600, { top: 212, left: 216 }],
    ['never left of 12 px', { top: 300, left: 0 }, false, 300, { top: 212, left: 12 }],
  ])('%s', (_name, anchor, preview, width, expected) => {
    expect(suggestionPopupPosition({ ...anchor, width: 0, height: 0 }, preview, width)).toEqual(expected);
  });
});
