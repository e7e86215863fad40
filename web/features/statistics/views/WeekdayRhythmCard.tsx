import { memo } from 'react';
import { barPercent } from '../derivations';
import { formatCompact, weekdayAbbreviation } from '../format';
import type { StatsWeekdayRow } from '../types';
import { RhythmIcon } from './icons';
import { StatsCard } from './StatsCard';

/** "Дни недели": the words of each weekday over the period as teal bars, with active days and the average. */
export const WeekdayRhythmCard = memo(function WeekdayRhythmCard({ rows }: { readonly rows: readonly StatsWeekdayRow[] }) {
  const largest = Math.max(0, ...rows.map((row) => row.wordCount));
  return (
    <StatsCard title="Дни недели" meta="ритм" icon={<RhythmIcon />}>
      <ul className="flex flex-col gap-2.5">
        {rows.map((row) => (
          <li key={row.weekday} className="grid grid-cols-[1.75rem_minmax(0,1fr)_auto] items-center gap-3">
            <span className="text-xs font-bold text-ink-strong">{weekdayAbbreviation(row.weekday)}</span>
            <span className="flex flex-col gap-1">
              <span className="h-2 overflow-hidden rounded-full bg-[rgba(50,91,111,0.08)]">
                <span
                  className="block h-full rounded-full bg-[var(--stats-teal)]"
                  style={{ width: `${barPercent(row.wordCount, largest, 3)}%` }}
                />
              </span>
              <span className="text-[11px] text-ink-soft">
                {row.activeDays} / {row.dayCount} активных
              </span>
            </span>
            <span className="flex flex-col items-end">
              <span className="text-sm font-bold text-ink-strong">{formatCompact(row.wordCount)}</span>
              <span className="text-[10px] text-ink-soft">ср. {formatCompact(row.averageWords)}</span>
            </span>
          </li>
        ))}
      </ul>
    </StatsCard>
  );
});
