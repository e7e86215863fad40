import { Suspense, lazy } from 'react';
import type { StatisticsScreenProps } from './views/StatisticsPage';
import { StatsSkeleton } from './views/StatsSkeleton';

// The page and its charts are a chunk of their own, fetched when the page first opens.
const StatisticsPage = lazy(() => import('./views/StatisticsPage'));

export type { StatisticsScreenProps };

/** The statistics page, loaded on first use; its skeleton shows while the page's code arrives. */
export function StatisticsScreen(props: StatisticsScreenProps) {
  return (
    <Suspense
      fallback={
        <div className="mx-auto flex w-full max-w-[72rem] flex-1 flex-col overflow-hidden px-3 py-4 sm:px-6 sm:py-6">
          <StatsSkeleton periodMode />
        </div>
      }
    >
      <StatisticsPage {...props} />
    </Suspense>
  );
}
