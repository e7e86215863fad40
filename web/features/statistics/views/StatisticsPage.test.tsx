import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { StatsClientError } from '../../../api';
import { consecutiveDays, fixtureReport } from '../report-fixture';
import { statsClient, type StatisticsRequest } from '../stats-client';
import type { StatisticsReport } from '../types';
import { StatisticsScreen } from '../StatisticsScreen';
import { StatisticsPage } from './StatisticsPage';

// The page over reports the client answers for each requested range; the
// clock is fixed at 14 December 2026, noon local time.

const spaces = (text: string | null) => (text ?? '').replace(/[\u00a0\u202f]/g, ' ');

function periodReport({ from, to }: StatisticsRequest = {}, options: { hourly?: boolean; moods?: boolean } = {}): StatisticsReport {
  const count = Math.round((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000) + 1;
  const points = consecutiveDays(from!, count).map((day, index) => ({ day, wordCount: index % 3 === 0 ? 100 + index * 10 : 0, noteCount: index % 3 === 0 ? 1 : 0 }));
  return fixtureReport({
    points,
    ...(options.hourly ? { hourly: Array.from({ length: 24 }, (_, hour) => ({ hour, wordCount: hour === 10 ? 120 : hour === 21 ? 40 : 0, noteCount: hour === 10 || hour === 21 ? 1 : 0 })) } : {}),
    ...(options.moods === false
      ? {}
      : { moods: { [to!]: [80, 70] }, currentActivities: [{ label: 'Чтение', count: 2 }], plannedActivities: [] }),
  });
}

let queryClient: QueryClient;

function renderPage(node: ReactNode = <StatisticsPage />) {
  return render(<QueryClientProvider client={queryClient}>{node}</QueryClientProvider>);
}

const tile = (name: string) => screen.getByRole('group', { name });
/** The whole report view: the weekday card (period) or the mood context (day) is among its last parts. */
const reportDrawn = (last = 'Дни недели') => screen.findByRole('region', { name: last }, { timeout: 15_000 });
const focusDate = () => screen.getByRole('region', { name: 'Фокус дня' }).querySelector('[data-focus-day]')?.getAttribute('data-focus-day');

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 11, 14, 12, 0), toFake: ['Date'] });
  queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  queryClient.clear();
});

describe('the statistics page', { timeout: 30_000 }, () => {
  test('opens on 30 days in the browser zone with the overview tiles and the period cards', async () => {
    const spy = vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => periodReport(range));
    renderPage();
    expect(screen.getByRole('status', { name: 'Загрузка статистики' })).toBeInTheDocument();
    await reportDrawn();

    expect(spy.mock.calls[0]![0]).toEqual({ from: '2026-11-15', to: '2026-12-14', tz: Intl.DateTimeFormat().resolvedOptions().timeZone });
    expect(spy.mock.calls[0]![1]).toBeInstanceOf(AbortSignal);
    expect(screen.getByRole('heading', { level: 1, name: 'Ритм, объём и настроение' })).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: '30 дней' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByText('Периодный обзор')).toBeInTheDocument();
    expect(spaces(tile('Заметки').textContent)).toContain('10');
    expect(spaces(tile('Слова').textContent)).toMatch(/2 350.*78,3 \/ день/);
    expect(tile('Дни')).toHaveTextContent('10 из 30');
    expect(tile('Настроение')).toHaveTextContent('75/100');
    expect(tile('Настроение')).toHaveTextContent('2 отметки, Светло');
    for (const card of ['Фокус дня', 'Слова', 'Заметки', 'Настроение', 'Спектр настроения', 'Контекст настроения', 'Календарь', 'Лучшие дни', 'Дни недели']) {
      expect(screen.getByRole('region', { name: card })).toBeInTheDocument();
    }
    expect(screen.queryByRole('region', { name: 'По часам' })).toBeNull();
    expect(focusDate()).toBe('2026-12-12');
  });

  test('a calendar day or a best day moves the focus; the pressed states follow', async () => {
    vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => periodReport(range));
    renderPage();
    await reportDrawn();
    const calendar = screen.getByRole('region', { name: 'Календарь' });
    const user = userEvent.setup();
    const quiet = within(calendar).getByRole('button', { name: '16 нояб.: 0 заметок, 0 слов' });
    await user.click(quiet);
    expect(quiet).toHaveAttribute('aria-pressed', 'true');
    expect(focusDate()).toBe('2026-11-16');
    expect(screen.getByText('Тихий день в выбранном периоде.')).toBeInTheDocument();
    expect(screen.getByRole('region', { name: 'Фокус дня' })).toHaveTextContent('Понедельник');
    expect(screen.getByRole('region', { name: 'Слова' })).toHaveTextContent('Фокус дня 16 нояб.: 0 слов, 0 заметок.');

    const best = within(screen.getByRole('region', { name: 'Лучшие дни' })).getAllByRole('button')[0]!;
    await user.click(best);
    expect(best).toHaveAttribute('aria-pressed', 'true');
    expect(quiet).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByText('Самый плотный день периода по словам.')).toBeInTheDocument();
  });

  test('the selection survives a cached report and is lost with the loading state', async () => {
    let release90 = () => undefined as void;
    const waiting90 = new Promise<void>((resolve) => (release90 = resolve));
    vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => {
      if (range?.from === '2026-09-16') await waiting90;
      return periodReport(range);
    });
    const user = userEvent.setup();
    renderPage();
    await user.click(await screen.findByRole('radio', { name: '7 дней' }));
    await screen.findByText('08 дек. – 14 дек.', { selector: '[data-period-range]' });
    await reportDrawn();
    await user.click(screen.getByRole('radio', { name: '30 дней' }));
    await user.click(await screen.findByRole('button', { name: /^10 дек\.:/ }));
    expect(focusDate()).toBe('2026-12-10');

    // 7 days is cached: the view stays and keeps the day.
    await user.click(screen.getByRole('radio', { name: '7 дней' }));
    expect(screen.queryByRole('status', { name: 'Загрузка статистики' })).toBeNull();
    expect(focusDate()).toBe('2026-12-10');

    // 90 days is not: the skeleton replaces the view, and the new view starts without a selection.
    await user.click(screen.getByRole('radio', { name: '90 дней' }));
    expect(screen.getByRole('status', { name: 'Загрузка статистики' })).toBeInTheDocument();
    release90();
    await reportDrawn();
    expect(focusDate()).toBe('2026-12-12');
  });

  test('arrow keys move the period choice', async () => {
    vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => periodReport(range));
    const user = userEvent.setup();
    renderPage();
    await reportDrawn();
    screen.getByRole('radio', { name: '30 дней' }).focus();
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('radio', { name: '90 дней' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('radio', { name: '90 дней' })).toHaveFocus();
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('radio', { name: 'Год' })).toHaveAttribute('aria-checked', 'true');
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('radio', { name: 'Всё время' })).toHaveAttribute('aria-checked', 'true');
    // After the last one, the first.
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('radio', { name: 'Сегодня' })).toHaveAttribute('aria-checked', 'true');
  });

  test('"Сегодня" with hourly data is the day view', async () => {
    const spy = vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => periodReport(range, { hourly: true }));
    const user = userEvent.setup();
    renderPage();
    await user.click(await screen.findByRole('radio', { name: 'Сегодня' }));
    await reportDrawn('Контекст настроения');
    expect(spy.mock.calls.at(-1)![0]).toMatchObject({ from: '2026-12-14', to: '2026-12-14' });
    expect(screen.getByText('Дневной срез по часам')).toBeInTheDocument();
    expect(tile('Часы')).toHaveTextContent('2 из 24');
    expect(tile('Часы')).toHaveTextContent('пик в 10:00');
    expect(tile('Заметки')).toHaveTextContent('за день');
    expect(screen.queryByRole('region', { name: 'Календарь' })).toBeNull();
    expect(screen.queryByRole('region', { name: 'Слова' })).toBeNull();
    const words = screen.getByRole('button', { name: /Слова/, pressed: true });
    await user.click(screen.getByRole('button', { name: /Заметки/, pressed: false }));
    expect(words).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByRole('region', { name: 'По часам' })).toHaveTextContent('пик в 10:00');
  });

  test('"Сегодня" without hourly data keeps the period layout for one day', async () => {
    vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => periodReport(range));
    const user = userEvent.setup();
    renderPage();
    await user.click(await screen.findByRole('radio', { name: 'Сегодня' }));
    await screen.findByText('14 дек.', { selector: '[data-period-range]' });
    await reportDrawn();
    expect(screen.getByText('Периодный обзор')).toBeInTheDocument();
    expect(tile('Дни')).toHaveTextContent('1 из 1');
    expect(screen.queryByRole('region', { name: 'По часам' })).toBeNull();
  });

  test('a report without mood entries shows the mood placeholders', async () => {
    vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => periodReport(range, { moods: false }));
    renderPage();
    await reportDrawn();
    expect(tile('Настроение')).toHaveTextContent('—');
    expect(tile('Настроение')).toHaveTextContent('нет отметок');
    expect(screen.getByText('Настроение пока не отмечалось.')).toBeInTheDocument();
    expect(screen.getByText('Нет отметок настроения.')).toBeInTheDocument();
    expect(screen.getByText('Активности появятся после отметок настроения.')).toBeInTheDocument();
    expect(screen.getByRole('region', { name: 'Пульс периода' }).querySelector('[data-tone="neutral"]')).toHaveTextContent('Настроение');
  });

  test.each([
    ['401', new StatsClientError('Unauthorized', { statusCode: 401 }), 'Нужно войти заново.'],
    ['a server message', new StatsClientError('Неизвестный часовой пояс', { statusCode: 400 }), 'Неизвестный часовой пояс'],
    ['no message', new Error(''), 'Не удалось загрузить статистику.'],
  ])('a failure (%s) shows its message; "Повторить" asks again', async (_name, error, text) => {
    const spy = vi.spyOn(statsClient, 'statistics').mockRejectedValueOnce(error).mockImplementation(async (range) => periodReport(range));
    renderPage();
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Повторить' }));
    await reportDrawn();
    expect(spy).toHaveBeenCalledTimes(2);
  });

  test('the back button returns to the notes', async () => {
    vi.spyOn(statsClient, 'statistics').mockImplementation(async (range) => periodReport(range));
    const onBack = vi.fn();
    renderPage(<StatisticsScreen onBack={onBack} />);
    await userEvent.setup().click(await screen.findByRole('button', { name: 'К заметкам' }, { timeout: 15_000 }));
    expect(onBack).toHaveBeenCalledOnce();
    expect(await screen.findByRole('region', { name: 'Пульс периода' })).toBeInTheDocument();
  });
});
