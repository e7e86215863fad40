import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import type { BackendClient } from '../../api';
import type { MoodActivity, MoodEntry } from '../records';
import { MoodGlyph } from './MoodGlyph';
import { MoodPicker } from './MoodPicker';
import { MoodTracker } from './MoodTracker';
import { MoodButton } from './MoodButton';

function withCache(children: ReactNode) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
}

function fakeClient(list: MoodActivity[], post: (label: string) => Promise<MoodActivity>) {
  const client = { getMoodActivities: vi.fn(async () => list), postMoodActivity: vi.fn(post) };
  return client as typeof client & BackendClient;
}

test('the tracker records a level, a preset and a custom activity, then saves', async () => {
  const client = fakeClient([{ label: 'Гитара', source: 'custom', kind: 'current', usageCount: 3 }], async (label) => ({
    label,
    source: 'custom',
    kind: 'current',
    usageCount: 0,
  }));
  const onSave = vi.fn();
  const onClose = vi.fn();
  render(withCache(<MoodTracker initial={null} onClose={onClose} onSave={onSave} client={client} />));
  const dialog = screen.getByRole('dialog', { name: 'Настроение' });
  expect(within(dialog).getByText('Спокойная середина без сильных качелей.')).toBeVisible();
  expect(client.getMoodActivities).not.toHaveBeenCalled();
  await userEvent.click(within(dialog).getByRole('button', { name: 'Светло' }));
  expect(within(dialog).getByRole('slider', { name: 'Уровень настроения' })).toHaveValue('75');

  await userEvent.click(within(dialog).getByRole('button', { name: 'Дальше' }));
  expect(within(dialog).getByText('Чем вы заняты сейчас?')).toBeVisible();
  const options = await within(dialog).findAllByRole('button', { pressed: false });
  expect(options[0]).toHaveTextContent('Гитара');
  await userEvent.click(within(dialog).getByRole('button', { name: 'Спорт' }));
  expect(within(dialog).getByRole('button', { name: 'Спорт' })).toHaveAttribute('aria-pressed', 'true');
  await userEvent.type(within(dialog).getByPlaceholderText('Своё — и Enter'), '  Вёрстка {Enter}');
  expect(client.postMoodActivity).toHaveBeenCalledWith('Вёрстка', 'current');

  await userEvent.click(within(dialog).getByRole('button', { name: 'Дальше' }));
  expect(within(dialog).queryByRole('button', { name: 'Дальше' })).toBeNull();
  await userEvent.click(within(dialog).getByRole('button', { name: 'Сохранить' }));
  const entry = onSave.mock.calls[0]![0] as MoodEntry;
  expect(entry).toMatchObject({
    value: 75,
    label: 'good',
    currentActivities: [
      { label: 'Спорт', source: 'preset' },
      { label: 'Вёрстка', source: 'custom' },
    ],
    plannedActivities: [],
  });
  expect(onClose).toHaveBeenCalled();
}, 20_000);

test('a failed custom activity says so and leaves the selection unchanged', async () => {
  const client = fakeClient([], async () => {
    throw new Error('offline');
  });
  render(withCache(<MoodTracker initial={null} onClose={() => undefined} onSave={() => undefined} client={client} />));
  await userEvent.click(screen.getByRole('button', { name: 'Дальше' }));
  await userEvent.type(screen.getByPlaceholderText('Своё — и Enter'), 'Гитара');
  await userEvent.click(screen.getByRole('button', { name: 'Добавить' }));
  expect(await screen.findByRole('alert')).toHaveTextContent('Не удалось добавить. Попробуйте ещё раз.');
  expect(screen.queryAllByRole('button', { pressed: true })).toEqual([]);
  expect(screen.getByPlaceholderText('Своё — и Enter')).toHaveValue('Гитара');
});

test('the picker names its trigger by the shown level and closes its tracker on another note', async () => {
  const mood: MoodEntry = { value: 14, label: 'awful', currentActivities: [], plannedActivities: [], recordedAt: '2025-01-01T00:00:00.000Z' };
  const view = render(withCache(<MoodPicker noteId="note-a" mood={mood} onSetMood={() => undefined} />));
  await userEvent.click(screen.getByRole('button', { name: 'Настроение: Неровно' }));
  expect(screen.getByRole('dialog', { name: 'Настроение' })).toBeVisible();
  view.rerender(withCache(<MoodPicker noteId="note-b" mood={null} onSetMood={() => undefined} />));
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(screen.getByRole('button', { name: 'Отметить настроение' })).toBeVisible();
});

test.each([
  [{ label: 'great', animated: true, active: true }, ['kov-mood-glyph-great', 'kov-mood-glyph-active', 'kov-mood-glyph-animate-great']],
  [{ label: null, animated: true }, ['kov-mood-glyph-neutral']],
] as const)('glyph %o carries its classes', (props, classes) => {
  const { container } = render(<MoodGlyph {...props} />);
  const svg = container.querySelector('svg')!;
  expect([...svg.classList].filter((name) => name.startsWith('kov-mood-glyph-') && !name.endsWith('core'))).toEqual(classes);
  expect(svg).toHaveAttribute('aria-hidden', 'true');
});

test('a titled glyph is an image of that name', () => {
  render(<MoodGlyph label="ok" size="lg" title="Ровно" />);
  expect(screen.getByRole('img', { name: 'Ровно' })).toHaveAttribute('width', '56');
});

test.each([
  ['a value of 14 stored as awful', { value: 14, label: 'awful' }, 'Настроение: Неровно'],
  ['a value of 40 stored as bad', { value: 40, label: 'bad' }, 'Настроение: Ровно'],
  ['a value that is not a number', { value: 'высоко', label: 'great' }, 'Отметить настроение'],
  ['no mood', null, 'Отметить настроение'],
])('the mood button shows the level nearest the value: %s', (_name, mood, label) => {
  render(<MoodButton mood={mood as unknown as MoodEntry | null} onOpen={() => {}} />);
  expect(screen.getByRole('button', { name: label })).toBeInTheDocument();
});

test('"Убрать настроение" takes a set mood away and closes; a note without a mood is not offered it', async () => {
  const mood: MoodEntry = { value: 80, label: 'good', currentActivities: [], plannedActivities: [], recordedAt: '2025-01-01T00:00:00.000Z' };
  const onSetMood = vi.fn();
  const view = render(withCache(<MoodPicker noteId="note-a" mood={mood} onSetMood={onSetMood} />));
  await userEvent.click(screen.getByRole('button', { name: 'Настроение: Светло' }));
  await userEvent.click(within(screen.getByRole('dialog', { name: 'Настроение' })).getByRole('button', { name: 'Убрать настроение' }));
  expect(onSetMood).toHaveBeenCalledWith(null);
  expect(screen.queryByRole('dialog')).toBeNull();

  view.rerender(withCache(<MoodPicker noteId="note-b" mood={null} onSetMood={onSetMood} />));
  await userEvent.click(screen.getByRole('button', { name: 'Отметить настроение' }));
  expect(within(screen.getByRole('dialog', { name: 'Настроение' })).queryByRole('button', { name: 'Убрать настроение' })).toBeNull();
});
