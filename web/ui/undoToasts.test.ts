import { NO_UNDO_TOAST, UNDO_TOAST_MS, UndoToasts, undoToastTransition, type UndoToast } from './undoToasts';

const action = async () => undefined;
const toast = (id: number): UndoToast => ({ id, message: `m${id}`, actionLabel: 'Отменить', action });

test('transitions: a new toast replaces the shown one; events of a replaced toast change nothing', () => {
  const first = undoToastTransition(NO_UNDO_TOAST, { type: 'show', toast: toast(1) });
  const second = undoToastTransition(first, { type: 'show', toast: toast(2) });
  expect(second).toEqual({ phase: 'shown', toast: toast(2) });
  expect(undoToastTransition(second, { type: 'run', id: 1 })).toBe(second);
  expect(undoToastTransition(second, { type: 'close', id: 1 })).toBe(second);
  const running = undoToastTransition(second, { type: 'run', id: 2 });
  expect(running.phase).toBe('running');
  expect(undoToastTransition(running, { type: 'failed', id: 2, error: 'нет сети' })).toEqual({ phase: 'failed', toast: toast(2), error: 'нет сети' });
  expect(undoToastTransition(running, { type: 'done', id: 2 })).toBe(NO_UNDO_TOAST);
});

describe('the toasts model', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('the action runs once however often it is pressed, and the toast goes when it is done', async () => {
    const toasts = new UndoToasts();
    let release!: () => void;
    const action = vi.fn(() => new Promise<void>((resolve) => (release = resolve)));
    const id = toasts.show('Заметка перемещена в корзину', 'Отменить', action);
    const first = toasts.act(id);
    void toasts.act(id);
    expect(action).toHaveBeenCalledTimes(1);
    expect(toasts.current().phase).toBe('running');
    release();
    await first;
    expect(toasts.current()).toBe(NO_UNDO_TOAST);
  });

  test('a failed action stays shown with its error and can be tried again; a toast left alone goes', async () => {
    const toasts = new UndoToasts();
    const action = vi.fn().mockRejectedValueOnce(new Error('Сервер недоступен')).mockResolvedValueOnce(undefined);
    const id = toasts.show('Версия восстановлена', 'Отменить', action);
    await toasts.act(id);
    expect(toasts.current()).toMatchObject({ phase: 'failed', error: 'Сервер недоступен' });
    vi.advanceTimersByTime(UNDO_TOAST_MS * 2);
    expect(toasts.current().phase).toBe('failed');
    await toasts.act(id);
    expect(action).toHaveBeenCalledTimes(2);
    expect(toasts.current()).toBe(NO_UNDO_TOAST);

    toasts.show('другое', 'Отменить', action);
    vi.advanceTimersByTime(UNDO_TOAST_MS - 1);
    expect(toasts.current().phase).toBe('shown');
    vi.advanceTimersByTime(1);
    expect(toasts.current()).toBe(NO_UNDO_TOAST);
  });

  test('clearing closes a running or failed toast too, and a late end of its action changes nothing', async () => {
    const toasts = new UndoToasts();
    let release!: () => void;
    const id = toasts.show('Заметка перемещена в корзину', 'Отменить', () => new Promise<void>((resolve) => (release = resolve)));
    const running = toasts.act(id);
    toasts.clear();
    expect(toasts.current()).toBe(NO_UNDO_TOAST);
    const next = toasts.show('другое', 'Отменить', async () => undefined);
    release();
    await running;
    expect(toasts.current()).toMatchObject({ phase: 'shown', toast: { id: next } });
  });
});
