import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { QueryKeys } from '../../api';
import type { Entity } from '../records';
import { NoteDetailsPanel, type NoteDetailsPanelProps } from './NoteDetailsPanel';
import { docOf, noteLink, para, run } from './test-fixtures';
import type { NoteAnalysis } from './types';

const analysis: NoteAnalysis = {
  summary: '<b>Про сон</b> и работу.',
  keywords: ['к1', 'к2', 'к3', 'к4', 'к5', 'к6', 'к7', 'к8', 'к9'],
  reflectionQuestions: ['Вопрос 1?', 'Вопрос 2?', 'Вопрос 3?', 'Вопрос 4?'],
  suggestedEntities: [
    { name: 'Анна', type: 'person', reason: 'упомянута дважды' },
    { name: 'Война и мир', type: 'book', reason: null },
  ],
  moodInsight: 'Спокойный тон.',
  modelMeta: { model: 'kov-local', cached: true },
};

function renderPanel(overrides: Partial<NoteDetailsPanelProps> = {}, queryClient = new QueryClient()) {
  const props: NoteDetailsPanelProps = {
    open: true,
    noteId: 'note-1',
    updatedAt: '2025-03-07T09:05:00.000Z',
    document: docOf('Один два три'),
    entities: [],
    sessionStartedAt: Date.now(),
    isDraft: false,
    deleting: false,
    aiInsightsRequested: false,
    aiLoading: false,
    aiError: null,
    aiAnalysis: null,
    aiRelatedNotes: [],
    touchLayout: false,
    onClose: vi.fn(),
    onOpenEntities: vi.fn(),
    onAddEntityLink: vi.fn((input) => ({ id: 'e-new', ...input }) as Entity),
    onNavigateToNote: vi.fn(),
    onAddAiRelatedNote: vi.fn(),
    onDelete: vi.fn(),
    ...overrides,
  };
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
  const view = render(<NoteDetailsPanel {...props} />, { wrapper });
  return { props, view, rerender: (next: Partial<NoteDetailsPanelProps>) => view.rerender(<NoteDetailsPanel {...props} {...next} />) };
}

afterEach(() => vi.useRealTimers());

describe('NoteDetailsPanel', () => {
  it('renders nothing while closed', () => {
    renderPanel({ open: false });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('is a dialog named "Детали" with the counts, date and entity row, and closes by its button', async () => {
    const { props } = renderPanel({ document: docOf('Один два три', para([run('по'), run('лу', { type: 'bold' })])) });
    const dialog = screen.getByRole('dialog', { name: 'Детали' });
    expect(within(dialog).getByText('4')).toBeInTheDocument();
    expect(within(dialog).getByText('слова')).toBeInTheDocument();
    expect(within(dialog).getByText('16')).toBeInTheDocument();
    expect(within(dialog).getByText('символов')).toBeInTheDocument();
    expect(within(dialog).getByText('длина сессии')).toBeInTheDocument();
    expect(within(dialog).getByText('2 сек').nextSibling).toHaveTextContent('время чтения');
    expect(within(dialog).getByRole('button', { name: /Сущности\s*Добавить/ })).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Закрыть' }));
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Entity[], string]>([
    ['one entity shows its name', [{ id: 'e1', name: 'Анна', type: 'person' }], 'Анна'],
    [
      'several entities show the count',
      [
        { id: 'e1', name: 'Анна', type: 'person' },
        { id: 'e2', name: 'Kov', type: 'project' },
      ],
      '2 связи',
    ],
  ])('%s', async (_name, entities, value) => {
    const { props } = renderPanel({ entities });
    const row = screen.getByRole('button', { name: new RegExp(`Сущности\\s*${value}`) });
    await userEvent.click(row);
    expect(props.onOpenEntities).toHaveBeenCalled();
    for (const entity of entities) expect(screen.getAllByText(entity.name).length).toBeGreaterThan(0);
  });

  it('shows the last save as the date, and now for a draft', () => {
    vi.useFakeTimers({ now: new Date(2025, 5, 1, 12, 30), toFake: ['Date', 'setInterval', 'clearInterval'] });
    const saved = new Date(2025, 2, 7, 9, 5).toISOString();
    const { rerender } = renderPanel({ updatedAt: saved });
    expect(screen.getByText('7 мар. 2025 в 09:05')).toBeInTheDocument();
    rerender({ isDraft: true, updatedAt: null });
    expect(screen.getByText('1 июн. 2025 в 12:30')).toBeInTheDocument();
  });

  it('ticks the session clock only while open', () => {
    vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
    const { rerender } = renderPanel({ sessionStartedAt: Date.now() });
    expect(screen.getByText('0 сек')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.getByText('5 сек')).toBeInTheDocument();
    rerender({ open: false });
    expect(vi.getTimerCount()).toBe(0);
    act(() => vi.advanceTimersByTime(60_000));
    rerender({ open: true });
    expect(screen.getByText('1 мин')).toBeInTheDocument();
  });

  it('lists linked notes once each and opens them', async () => {
    const { props } = renderPanel({
      entities: [{ id: 'note-2', name: 'План', type: 'note' }],
      document: docOf(para([run('см. '), run('план', noteLink('note-2', 'Другой')), run(' и '), run('дневник', noteLink('note-3'))])),
    });
    expect(screen.getByText('Связанные заметки').nextSibling).toHaveTextContent('2');
    await userEvent.click(screen.getByRole('button', { name: 'Открыть связанную заметку План' }));
    expect(screen.getByRole('button', { name: 'Открыть связанную заметку дневник' })).toHaveAttribute('title', 'дневник');
    expect(props.onNavigateToNote).toHaveBeenCalledWith('note-2');
  });

  it.each<[string, Partial<NoteDetailsPanelProps>, string | null]>([
    ['nothing of the AI before a run', {}, null],
    ['the loading text', { aiInsightsRequested: true, aiLoading: true }, 'Ищем похожие мысли и собираем краткое резюме...'],
    ['the error', { aiInsightsRequested: true, aiError: 'Сервис недоступен' }, 'Сервис недоступен'],
    ['an empty result', { aiInsightsRequested: true }, 'Анализ заметки пока пуст.'],
  ])('status: %s', (_name, props, text) => {
    renderPanel(props);
    if (text === null) expect(screen.queryByText('Анализ заметки')).toBeNull();
    else expect(screen.getByText(text)).toBeInTheDocument();
  });

  it('shows the analysis as text, with at most 8 themes and 3 questions', () => {
    renderPanel({ aiInsightsRequested: true, aiAnalysis: analysis });
    const card = screen.getByRole('region', { name: 'Анализ заметки' });
    expect(within(card).getByText('Локальный анализ · кэш')).toBeInTheDocument();
    expect(within(card).getByText('<b>Про сон</b> и работу.')).toBeInTheDocument();
    expect(card.querySelector('b')).toBeNull();
    expect(within(card).getByText('к8')).toBeInTheDocument();
    expect(within(card).queryByText('к9')).toBeNull();
    expect(within(card).getByText('Вопрос 3?')).toBeInTheDocument();
    expect(within(card).queryByText('Вопрос 4?')).toBeNull();
    expect(within(card).getByText('Спокойный тон.')).toBeInTheDocument();
    expect(screen.queryByText('Анализ заметки пока пуст.')).toBeNull();
  });

  it('falls back to the cached analysis of the note while a new run loads', () => {
    const queryClient = new QueryClient();
    queryClient.setQueryData(QueryKeys.ai.noteAnalysis('note-1'), analysis);
    renderPanel({ aiInsightsRequested: true, aiLoading: true }, queryClient);
    expect(screen.getByText('Ищем похожие мысли и собираем краткое резюме...')).toBeInTheDocument();
    expect(screen.getByText('Спокойный тон.')).toBeInTheDocument();
  });

  it('adds a suggested entity, keeps it off once added, and hides another for this note only', async () => {
    const { props, rerender } = renderPanel({ aiInsightsRequested: true, aiAnalysis: analysis });
    const anna = screen.getByText('Анна').closest('li')!;
    expect(within(anna).getByText('Человек')).toBeInTheDocument();
    expect(within(anna).getByText('упомянута дважды')).toBeInTheDocument();
    await userEvent.click(within(anna).getByRole('button', { name: 'Добавить' }));
    expect(props.onAddEntityLink).toHaveBeenCalledWith({ name: 'Анна', type: 'person' });
    expect(screen.queryByText('Анна')).toBeNull();

    await userEvent.click(within(screen.getByText('Война и мир').closest('li')!).getByRole('button', { name: 'Скрыть' }));
    expect(screen.queryByText('Предложенные связи')).toBeNull();

    rerender({ noteId: 'note-2' });
    expect(screen.getByText('Анна')).toBeInTheDocument();
    expect(screen.getByText('Война и мир')).toBeInTheDocument();
  });

  it('keeps a suggestion whose adding was refused', async () => {
    renderPanel({ aiInsightsRequested: true, aiAnalysis: analysis, onAddEntityLink: () => null });
    await userEvent.click(within(screen.getByText('Анна').closest('li')!).getByRole('button', { name: 'Добавить' }));
    expect(screen.getByText('Анна')).toBeInTheDocument();
  });

  it('lists related notes with similarity and preview, to open or to link', async () => {
    const { props } = renderPanel({
      aiInsightsRequested: true,
      aiRelatedNotes: [
        { noteId: 'note-2', title: 'План', preview: '  Начало плана ', similarity: 0.876 },
        { noteId: 'note-3', title: '', similarity: 0.5 },
      ],
    });
    expect(screen.getByText('Похожие заметки').nextSibling).toHaveTextContent('2');
    expect(screen.getByText('88%')).toBeInTheDocument();
    expect(screen.getByText('Начало плана')).toBeInTheDocument();
    expect(screen.queryByText('Анализ заметки пока пуст.')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Открыть заметку План' }));
    expect(props.onNavigateToNote).toHaveBeenCalledWith('note-2');
    const link = screen.getByRole('button', { name: 'Связать с заметкой Без названия' });
    expect(link).toHaveAttribute('title', 'Связать');
    await userEvent.click(link);
    expect(props.onAddAiRelatedNote).toHaveBeenCalledWith(expect.objectContaining({ noteId: 'note-3' }));
  });

  it.each<[string, Partial<NoteDetailsPanelProps>, string, boolean]>([
    ['a stored note', {}, 'Удалить заметку', false],
    ['a draft', { isDraft: true }, 'Удалить черновик', false],
    ['while deleting', { deleting: true }, 'Удаляем...', true],
  ])('the delete button for %s', async (_name, props, label, disabled) => {
    const { props: all } = renderPanel(props);
    const button = screen.getByRole('button', { name: label });
    expect(button.hasAttribute('disabled')).toBe(disabled);
    if (!disabled) {
      await userEvent.click(button);
      expect(all.onDelete).toHaveBeenCalled();
    }
  });
});
