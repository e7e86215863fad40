import { memo } from 'react';
import { toneColor } from '../derivations';
import type { StatsInsight } from '../types';
import { PulseIcon } from './icons';
import { StatsCard } from './StatsCard';

export interface PeriodPulseCardProps {
  readonly insights: readonly StatsInsight[];
  /** The tempo label of the period. */
  readonly tempo: string;
}

/** "Пульс периода": the four insights in two columns, each with a bar in its tone's colour. */
export const PeriodPulseCard = memo(function PeriodPulseCard({ insights, tempo }: PeriodPulseCardProps) {
  return (
    <StatsCard title="Пульс периода" meta={tempo} icon={<PulseIcon />}>
      <ul className="grid grid-cols-2 gap-x-4 gap-y-5">
        {insights.map((insight) => (
          <li key={insight.title} className="flex min-w-0 flex-col gap-1.5 border-t border-[rgba(50,91,111,0.12)] pt-3" data-tone={insight.tone}>
            <span className="text-xs font-semibold text-ink-soft">{insight.title}</span>
            <span className="app-display truncate text-xl font-bold text-ink-strong">{insight.value}</span>
            <span aria-hidden="true" className="h-1 w-10 rounded-full" style={{ backgroundColor: toneColor(insight.tone) }} />
            <span className="kov-stats-note">{insight.detail}</span>
          </li>
        ))}
      </ul>
    </StatsCard>
  );
});
