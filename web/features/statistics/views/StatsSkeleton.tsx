import type { ReactNode } from 'react';
import { Skeleton } from '../../../ui';

const BAR_HEIGHTS = [34, 58, 42, 74, 50, 66, 46, 82, 60, 48, 70, 56];

function CardShape({ children, action = false }: { readonly children?: ReactNode; readonly action?: boolean }) {
  return (
    <div className="kov-stats-card flex min-w-0 flex-col gap-4 p-4 sm:p-5">
      <div className="flex items-center justify-between gap-3">
        <div className="flex items-center gap-2.5">
          <Skeleton className="h-8 w-8 rounded-[10px]" />
          <div className="flex flex-col gap-1.5">
            <Skeleton className="h-3.5 w-28" />
            <Skeleton className="h-3 w-20" />
          </div>
        </div>
        {action ? <Skeleton className="h-7 w-36 rounded-full" /> : null}
      </div>
      {children}
    </div>
  );
}

function ChartShape({ action = false }: { readonly action?: boolean }) {
  return (
    <CardShape action={action}>
      <div className="relative h-[350px]" data-skeleton-chart="">
        <div className="absolute inset-x-0 top-0 bottom-6 flex flex-col justify-between">
          {[0, 1, 2, 3].map((line) => (
            <div key={line} className="border-t border-dashed border-border-dim" />
          ))}
        </div>
        <div className="absolute inset-x-2 top-4 bottom-6 flex items-end gap-2">
          {BAR_HEIGHTS.map((height, index) => (
            <div key={index} className="flex-1" style={{ height: `${height}%` }}>
              <Skeleton className="h-full rounded-md" />
            </div>
          ))}
        </div>
        <div className="absolute inset-x-2 bottom-0 flex justify-between">
          {[0, 1, 2, 3, 4, 5].map((label) => (
            <Skeleton key={label} className="h-2.5 w-8" />
          ))}
        </div>
      </div>
    </CardShape>
  );
}

function Rows({ count, className }: { readonly count: number; readonly className: string }) {
  return (
    <div className="flex flex-col gap-3">
      {Array.from({ length: count }, (_, row) => (
        <Skeleton key={row} className={className} />
      ))}
    </div>
  );
}

/**
 * The report view while it loads, announced as "Загрузка статистики": the
 * same rows as the report (period mode with two day charts and the calendar
 * column, day mode with one chart that has a switch).
 */
export function StatsSkeleton({ periodMode }: { readonly periodMode: boolean }) {
  return (
    <div role="status" aria-label="Загрузка статистики" className="flex flex-col gap-4">
      <span className="sr-only">Загрузка статистики</span>
      <div className="grid gap-4 xl:grid-cols-[minmax(0,1.15fr)_minmax(280px,0.85fr)]">
        <CardShape>
          <div className="grid grid-cols-2 gap-4">
            {[0, 1, 2, 3].map((block) => (
              <Skeleton key={block} className="h-24" />
            ))}
          </div>
        </CardShape>
        <CardShape>
          <Skeleton className="h-10 w-40" />
          <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
            {[0, 1, 2, 3].map((figure) => (
              <Skeleton key={figure} className="h-14" />
            ))}
          </div>
        </CardShape>
      </div>
      {periodMode ? (
        <div className="grid gap-4 xl:grid-cols-2">
          <ChartShape />
          <ChartShape />
        </div>
      ) : (
        <ChartShape action />
      )}
      <div className="grid gap-4 xl:grid-cols-[minmax(0,1.1fr)_minmax(300px,0.9fr)]">
        <ChartShape />
        <CardShape>
          <Rows count={5} className="h-6" />
        </CardShape>
      </div>
      <CardShape>
        <div className="grid gap-6 sm:grid-cols-2">
          <Rows count={3} className="h-8" />
          <Rows count={3} className="h-8" />
        </div>
      </CardShape>
      {periodMode ? (
        <div className="grid gap-4 xl:grid-cols-[minmax(0,1.45fr)_minmax(300px,0.75fr)]">
          <CardShape>
            <div
              className="grid grid-flow-col gap-1"
              style={{ gridTemplateRows: 'repeat(7, minmax(0, 1fr))', gridTemplateColumns: '1.75rem repeat(12, minmax(0.85rem, 1.6rem))' }}
            >
              {Array.from({ length: 7 }, (_, day) => (
                <Skeleton key={`weekday-${day}`} className="h-3 w-5 self-center" />
              ))}
              {Array.from({ length: 84 }, (_, cell) => (
                <Skeleton key={cell} className="aspect-square w-full rounded-[5px]" />
              ))}
            </div>
          </CardShape>
          <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-1">
            <CardShape>
              <Rows count={4} className="h-10" />
            </CardShape>
            <CardShape>
              <Rows count={7} className="h-6" />
            </CardShape>
          </div>
        </div>
      ) : null}
    </div>
  );
}
