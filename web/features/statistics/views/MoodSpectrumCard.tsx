import { memo } from 'react';
import { MoodGlyph } from '../../mood';
import { barPercent, moodDistributionRows } from '../derivations';
import { formatInteger, formatPercent } from '../format';
import { moodTitle, moodValueColor } from '../mood-scale';
import type { StatsMoodSummary } from '../types';
import { CardPlaceholder, StatsCard } from './StatsCard';

/** "Спектр настроения": how the entries spread over the five levels, with the average in a coloured pill. */
export const MoodSpectrumCard = memo(function MoodSpectrumCard({ mood }: { readonly mood: StatsMoodSummary }) {
  const rows = moodDistributionRows(mood.distribution);
  const largest = Math.max(...rows.map((row) => row.count));
  const pill = (
    <span
      className="inline-flex min-w-10 justify-center rounded-full px-2.5 py-0.5 text-xs font-bold text-white"
      style={{ backgroundColor: moodValueColor(mood.averageValue) }}
    >
      {mood.averageValue === null ? '—' : Math.round(mood.averageValue)}
    </span>
  );
  return (
    <StatsCard
      title="Спектр настроения"
      meta={moodTitle(mood.dominantLabel)}
      icon={<MoodGlyph label={mood.dominantLabel} size="sm" active={mood.dominantLabel !== null} />}
      action={pill}
    >
      {mood.entries === 0 ? (
        <CardPlaceholder minHeight={170} text="Нет отметок настроения." />
      ) : (
        <ul className="flex flex-col gap-3">
          {rows.map((row) => (
            <li key={row.label} className="grid grid-cols-[7.5rem_minmax(0,1fr)_auto] items-center gap-3">
              <span className="flex items-center gap-2 text-sm font-semibold text-ink-strong">
                <span style={{ color: row.color }}>
                  <MoodGlyph label={row.label} size="sm" />
                </span>
                {row.title}
              </span>
              <span className="flex flex-col gap-1">
                <span className="h-2 overflow-hidden rounded-full bg-[rgba(50,91,111,0.08)]">
                  <span
                    className="block h-full rounded-full"
                    style={{ width: `${barPercent(row.count, largest, 4)}%`, backgroundColor: row.color }}
                  />
                </span>
                <span className="text-[11px] text-ink-soft">{formatPercent((row.count / mood.entries) * 100)}</span>
              </span>
              <span className="text-sm font-bold text-ink-strong">{formatInteger(row.count)}</span>
            </li>
          ))}
        </ul>
      )}
    </StatsCard>
  );
});
