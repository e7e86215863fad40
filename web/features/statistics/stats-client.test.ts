import { describe, expect, test, vi } from 'vitest';
import { ApiClientError, StatsClientError } from '../../api';
import { fixtureReport, consecutiveDays } from './report-fixture';
import { readStatisticsReport } from './report-reader';
import { StatsClient } from './stats-client';

function client(status: number, body: unknown) {
  const fetcher = vi.fn(async (_url: string, _init?: RequestInit) => new Response(typeof body === 'string' ? body : JSON.stringify(body), { status }));
  return { stats: new StatsClient(fetcher), fetcher };
}

const report = fixtureReport({ points: consecutiveDays('2026-12-08', 7).map((day) => ({ day, noteCount: 1, wordCount: 10 })) });

describe('StatsClient.statistics', () => {
  test.each([
    ['from, to and tz in that order', { from: '2026-12-08', to: '2026-12-14', tz: 'Europe/Moscow' }, '/statistics?from=2026-12-08&to=2026-12-14&tz=Europe%2FMoscow'],
    ['without a zone, as before', { from: '2026-12-08', to: '2026-12-14' }, '/statistics?from=2026-12-08&to=2026-12-14'],
    ['only what is given', { to: '2026-12-14' }, '/statistics?to=2026-12-14'],
    ['nothing: no query string', {}, '/statistics'],
    ['all time by name, without a from', { from: '', to: '2026-12-14', tz: 'UTC', period: 'all' as const }, '/statistics?period=all&to=2026-12-14&tz=UTC'],
  ])('sends %s', async (_name, range, path) => {
    const { stats, fetcher } = client(200, report);
    await stats.statistics(range);
    const [url, init] = fetcher.mock.calls[0]!;
    expect(url.endsWith(path)).toBe(true);
    expect(url).toContain('/stats/statistics');
    expect(init).toMatchObject({ method: 'GET', credentials: 'include' });
    expect(new Headers(init!.headers).get('Accept')).toBe('application/json');
  });

  test('passes the abort signal and returns the report', async () => {
    const { stats, fetcher } = client(200, report);
    const abort = new AbortController();
    await expect(stats.statistics({ from: report.from, to: report.to }, abort.signal)).resolves.toEqual(report);
    expect(fetcher.mock.calls[0]![1]!.signal).toBe(abort.signal);
  });

  test.each([
    ['401 with a JSON message', 401, { error: 'unauthorized', message: 'Нужен вход' }, { statusCode: 401, code: 'unauthorized', message: 'Нужен вход' }],
    ['400 for a bad zone', 400, { error: 'invalid_tz', message: 'Неизвестный часовой пояс' }, { statusCode: 400, code: 'invalid_tz' }],
    ['502 with a text body', 502, 'Bad gateway', { statusCode: 502, message: 'Bad gateway' }],
    ['a success that is not a report', 200, [1, 2], { statusCode: 500 }],
    ['an empty success', 200, '', { statusCode: 500 }],
  ])('a failure (%s) is a StatsClientError', async (_name, status, body, expected) => {
    const { stats } = client(status, body);
    const error = await stats.statistics({}).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(StatsClientError);
    expect(error).toBeInstanceOf(ApiClientError);
    expect(error).toMatchObject({ name: 'StatsClientError', ...expected });
  });

  test('a network failure passes through', async () => {
    const failure = new TypeError('Failed to fetch');
    const stats = new StatsClient(() => Promise.reject(failure));
    await expect(stats.statistics({})).rejects.toBe(failure);
  });
});

describe('readStatisticsReport reads leniently', () => {
  test('missing parts become empty, bad records are dropped, repeats keep the first', () => {
    const read = readStatisticsReport({
      from: ' 2026-12-01 ',
      to: '2026-12-02',
      points: [{ day: '2026-12-01', noteCount: 2, wordCount: 'many' }, { noteCount: 1 }, { day: '2026-12-01', noteCount: 9 }, { day: '2026-12-02' }],
      hourly: [{ hour: 9, wordCount: 3 }, { hour: 24, wordCount: 1 }, { hour: 9, wordCount: 7 }],
      bestDayByWords: { wordCount: 5 },
      mood: { averageValue: 'x', dominantLabel: 'ecstatic', distribution: { ok: 2 }, topActivities: { current: [{ label: ' Чтение ', count: 2 }, { label: ' ' }] } },
      weekdays: [{ weekday: 0 }, { weekday: 3, wordCount: 4 }],
    })!;
    expect(read.from).toBe('2026-12-01');
    expect(read.points).toEqual([
      { day: '2026-12-01', noteCount: 2, wordCount: 0 },
      { day: '2026-12-02', noteCount: 0, wordCount: 0 },
    ]);
    expect(read.hourly).toEqual([{ hour: 9, noteCount: 0, wordCount: 3 }]);
    expect(read.bestDayByWords).toBeNull();
    expect(read.mood).toMatchObject({ averageValue: null, dominantLabel: null, entries: 0, distribution: { awful: 0, ok: 2 } });
    expect(read.mood.topActivities).toEqual({ current: [{ label: 'Чтение', count: 2, share: 0 }], planned: [] });
    expect(read.weekdays.map((row) => row.weekday)).toEqual([3]);
    expect(read.heatmap).toEqual([]);
    expect(read.totals).toEqual({ noteCount: 0, wordCount: 0, activeDays: 0, quietDays: 0 });
  });

  test('hourly stays absent when the answer has none; a non-object is no report', () => {
    expect('hourly' in readStatisticsReport({ points: [] })!).toBe(false);
    expect(readStatisticsReport(null)).toBeNull();
    expect(readStatisticsReport('text')).toBeNull();
  });
});
