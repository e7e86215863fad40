import { queryOptions } from '@tanstack/react-query';
import { QueryKeys } from '../../api';
import { statsClient, type StatsClient } from './stats-client';
import type { StatsRange } from './types';

/** A report stays fresh for a minute. */
export const STATISTICS_STALE_TIME = 60_000;

/** The cached report of a range (days and zone), fetched with an abort signal. */
export function statisticsReportQuery(range: StatsRange, client: StatsClient = statsClient) {
  return queryOptions({
    queryKey: QueryKeys.stats.statistics(range),
    queryFn: ({ signal }) => client.statistics(range, signal),
    staleTime: STATISTICS_STALE_TIME,
  });
}
