import { StatsClientError, authorizedFetch, errorFactory, fetchJson, statsUrl, type Fetcher } from '../../api';
import { readStatisticsReport } from './report-reader';
import type { StatisticsReport } from './types';

const createError = errorFactory(StatsClientError);

/** The range of a report request; each member is sent only when given. */
export interface StatisticsRequest {
  readonly from?: string;
  readonly to?: string;
  /** IANA zone in which the service counts days and hours. */
  readonly tz?: string;
  /** All time: the service starts the period at the first note's day (no `from`). */
  readonly period?: 'all';
}

/**
 * The query string of a statistics request: `from` (or `period=all`), `to`,
 * then `tz`, each only when given; empty without any.
 */
export function statisticsSearch({ from, to, tz, period }: StatisticsRequest): string {
  const params = new URLSearchParams();
  if (period === 'all') params.set('period', 'all');
  else if (from) params.set('from', from);
  if (to) params.set('to', to);
  if (tz) params.set('tz', tz);
  const query = params.toString();
  return query === '' ? '' : `?${query}`;
}

/**
 * Client of the statistics service (no state). Requests carry the service's
 * cookies and the signed-in user's token; failures are `StatsClientError`,
 * and so is a success answer that is not a report (status 500).
 */
export class StatsClient {
  private readonly fetcher: Fetcher;

  constructor(fetcher: Fetcher = authorizedFetch) {
    this.fetcher = fetcher;
  }

  /** The report of a range, read leniently. */
  async statistics(range: StatisticsRequest = {}, signal?: AbortSignal): Promise<StatisticsReport> {
    const body = await fetchJson<unknown>(
      statsUrl(`/statistics${statisticsSearch(range)}`),
      { method: 'GET', credentials: 'include', ...(signal ? { signal } : {}) },
      { fetcher: this.fetcher, createError },
    );
    const report = readStatisticsReport(body);
    if (report === null) throw new StatsClientError('Statistics answer is not a report', { statusCode: 500 });
    return report;
  }
}

/** The page's statistics client. */
export const statsClient = new StatsClient();
