import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useChrome } from '../../../editor-ui/context';
import { DEFAULT_PERIOD_ID, periodRequest } from '../periods';
import { statisticsReportQuery } from '../report-query';
import type { StatsPeriodId } from '../types';
import { ChevronLeftIcon } from './icons';
import { PeriodSelector } from './PeriodSelector';
import { ReportView } from './ReportView';
import { StatsErrorCard } from './StatsErrorCard';
import { StatsOverviewSkeleton, StatsOverviewStrip } from './StatsOverviewStrip';
import { StatsSkeleton } from './StatsSkeleton';

export interface StatisticsScreenProps {
  /** Back to the notes (the top bar's button). */
  readonly onBack?: () => void;
  /** "Открыть заметки дня": the notes of a day (`YYYY-MM-DD`) in the timeline. */
  readonly onOpenDay?: (day: string) => void;
}

/** The top bar of the immersive and touch layouts: back to the notes, and the page's title. */
function StatsTopBar({ onBack }: StatisticsScreenProps) {
  return (
    <div className="flex h-14 shrink-0 items-center justify-between gap-3 border-b border-border-dim bg-chrome px-3 backdrop-blur-md sm:px-5">
      <button
        type="button"
        aria-label="К заметкам"
        onClick={onBack}
        className="inline-flex items-center gap-1 rounded-full px-2.5 py-1.5 text-sm font-semibold text-ink transition-colors hover:bg-surface-2 hover:text-ink-strong"
      >
        <ChevronLeftIcon />
        К заметкам
      </button>
      <span className="app-display text-sm font-bold text-ink-strong">Статистика</span>
    </div>
  );
}

/**
 * The statistics page: the header with the period choice and the overview,
 * then the report of the period in the user's own days (the browser's zone),
 * its skeleton while it loads, or the error card with "Повторить".
 */
export function StatisticsPage({ onBack, onOpenDay }: StatisticsScreenProps) {
  const { touchLayout, immersive } = useChrome();
  const [periodId, setPeriodId] = useState<StatsPeriodId>(DEFAULT_PERIOD_ID);
  const range = periodRequest(periodId);
  const query = useQuery(statisticsReportQuery(range));
  const report = query.data;
  // All time starts where the report says it does.
  const from = range.period === 'all' ? (report?.from ?? '') : range.from;

  return (
    <div className="flex min-h-0 flex-1 flex-col" data-statistics-screen="">
      {touchLayout || immersive ? <StatsTopBar onBack={onBack} /> : null}
      <div className="min-h-0 flex-1 overflow-y-auto overscroll-contain">
        <div className="mx-auto flex w-full max-w-[72rem] flex-col gap-4 px-3 py-4 sm:px-6 sm:py-6">
          <header className="kov-stats-shell kov-stats-hero flex flex-col gap-5 p-5 sm:p-6">
            <div className="flex flex-col gap-4 lg:flex-row lg:items-start lg:justify-between">
              <div className="flex max-w-xl flex-col gap-2">
                <p className="kov-stats-kicker">Статистика</p>
                <h1 className="app-display text-2xl font-bold text-ink-strong sm:text-3xl">Ритм, объём и настроение</h1>
                <p className="text-sm text-ink-soft">
                  Отдельные графики слов и заметок, календарь активности и мягкая аналитика настроения в одном обзорном экране.
                </p>
              </div>
              <PeriodSelector value={periodId} onChange={setPeriodId} from={from} to={range.to} />
            </div>
            {report ? <StatsOverviewStrip report={report} /> : <StatsOverviewSkeleton />}
          </header>
          {report ? (
            <ReportView report={report} onOpenDay={onOpenDay} />
          ) : query.isError ? (
            <StatsErrorCard error={query.error} onRetry={() => void query.refetch()} retrying={query.isFetching} />
          ) : (
            <StatsSkeleton periodMode={periodId !== '1'} />
          )}
        </div>
      </div>
    </div>
  );
}

export default StatisticsPage;
