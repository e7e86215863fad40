import { act, fireEvent, renderHook } from '@testing-library/react';
import { useNoteLinkHover } from './useNoteLinkHover';
import type { NotePreview } from './types';

function editable() {
  const element = document.createElement('div');
  element.innerHTML = `
    <p>plain <span class="kov-note-link" data-note-id=" n1 " data-note-title=" Plans ">Plans</span></p>
    <p><span class="kov-note-link" data-note-id="n2" data-note-title="">Second</span></p>
    <p><span class="kov-note-link" data-note-title="No id">No id</span></p>`;
  document.body.append(element);
  const [plans, second, noId] = Array.from(element.querySelectorAll('.kov-note-link'));
  const plain = element.querySelector('p')!;
  return { element, plans, second, noId, plain };
}

/** A preview resolver whose answers the test settles by hand. */
function deferredPreviews() {
  const pending = new Map<string, (value: NotePreview | null) => void>();
  const resolver = (id: string) => new Promise<NotePreview | null>((resolve) => pending.set(id, resolve));
  const answer = async (id: string, value: NotePreview | null) => {
    await act(async () => pending.get(id)?.(value));
  };
  return { resolver, answer };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('the note-link hover card', () => {
  test('shows after 260 ms with the trimmed id and title, then takes the preview', async () => {
    const { element, plans } = editable();
    const previews = deferredPreviews();
    const { result } = renderHook(() => useNoteLinkHover(element, previews.resolver));
    fireEvent.mouseOver(plans);
    act(() => vi.advanceTimersByTime(259));
    expect(result.current.card).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.card).toMatchObject({ id: 'n1', title: 'Plans', preview: null });
    await previews.answer('n1', { id: 'n1', title: '  Plans for May ', preview: 'Buy seeds' });
    expect(result.current.card).toMatchObject({ id: 'n1', title: 'Plans for May', preview: 'Buy seeds' });
  });

  test('a link without a title is "Untitled note"; a link without an id never shows', () => {
    const { element, second, noId } = editable();
    const { result } = renderHook(() => useNoteLinkHover(element));
    fireEvent.mouseOver(noId);
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current.card).toBeNull();
    fireEvent.mouseOver(second);
    act(() => vi.advanceTimersByTime(260));
    expect(result.current.card).toMatchObject({ id: 'n2', title: 'Untitled note' });
  });

  test('leaving hides 160 ms later; moving into a link or the card changes nothing', () => {
    const { element, plans, plain } = editable();
    const card = document.createElement('div');
    card.className = 'kov-note-preview';
    document.body.append(card);
    const { result } = renderHook(() => useNoteLinkHover(element));
    fireEvent.mouseOver(plans);
    act(() => vi.advanceTimersByTime(260));
    fireEvent.mouseOut(plans, { relatedTarget: card });
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current.card).not.toBeNull();
    fireEvent.mouseOut(plans, { relatedTarget: plain });
    act(() => vi.advanceTimersByTime(159));
    expect(result.current.card).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.card).toBeNull();
  });

  test('leaving before 260 ms shows nothing', () => {
    const { element, plans, plain } = editable();
    const { result } = renderHook(() => useNoteLinkHover(element));
    fireEvent.mouseOver(plans);
    act(() => vi.advanceTimersByTime(200));
    fireEvent.mouseOut(plans, { relatedTarget: plain });
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current.card).toBeNull();
  });

  test('late previews are dropped: after hiding, and after moving to another link', async () => {
    const { element, plans, second, plain } = editable();
    const previews = deferredPreviews();
    const { result } = renderHook(() => useNoteLinkHover(element, previews.resolver));

    fireEvent.mouseOver(plans);
    act(() => vi.advanceTimersByTime(260));
    fireEvent.mouseOut(plans, { relatedTarget: plain });
    act(() => vi.advanceTimersByTime(160));
    await previews.answer('n1', { id: 'n1', title: 'Late', preview: 'late' });
    expect(result.current.card).toBeNull();

    fireEvent.mouseOver(plans);
    act(() => vi.advanceTimersByTime(260));
    fireEvent.mouseOver(second);
    act(() => vi.advanceTimersByTime(260));
    await previews.answer('n1', { id: 'n1', title: 'Late', preview: 'late' });
    expect(result.current.card).toMatchObject({ id: 'n2', title: 'Untitled note', preview: null });
  });

  test('a failing or empty preview keeps the title from the link', async () => {
    const { element, plans } = editable();
    for (const resolver of [
      () => Promise.reject(new Error('offline')),
      () => {
        throw new Error('broken');
      },
      () => null,
    ]) {
      const { result, unmount } = renderHook(() => useNoteLinkHover(element, resolver));
      fireEvent.mouseOver(plans);
      act(() => vi.advanceTimersByTime(260));
      await act(async () => {});
      expect(result.current.card).toMatchObject({ id: 'n1', title: 'Plans', preview: null });
      unmount();
    }
  });

  test('hide() hides at once and unmounting clears the timers', () => {
    const { element, plans } = editable();
    const { result, unmount } = renderHook(() => useNoteLinkHover(element));
    fireEvent.mouseOver(plans);
    act(() => vi.advanceTimersByTime(260));
    act(() => result.current.hide());
    expect(result.current.card).toBeNull();
    fireEvent.mouseOver(plans);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
