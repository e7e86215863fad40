import { memo, type ReactNode } from 'react';
import { Area, CartesianGrid, ComposedChart, Line, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { cx } from '../../../ui';
import { HOURLY_TICK_INTERVAL, peakHour } from '../derivations';
import { formatCompact, formatDayShort, formatHour, formatHourRange, formatInteger } from '../format';
import type { StatsHourPoint } from '../types';
import { ACTIVE_DOT, GRID_PROPS, HOURLY_CHART_MARGIN, TOOLTIP_CONTENT_STYLE, TOOLTIP_CURSOR, X_AXIS_PROPS, Y_AXIS_PROPS } from './chart-theme';
import { ClockIcon, DocumentIcon, LinesIcon } from './icons';
import { ChartCard } from './StatsCard';
import { countRu, NOTE_FORMS, WORD_FORMS } from '../../../lib/records';

/** What the hourly chart draws. */
export type HourlyMode = 'words' | 'notes';

export interface HourlyChartProps {
  readonly day: string;
  readonly hourly: readonly StatsHourPoint[];
  readonly mode: HourlyMode;
  readonly onModeChange: (mode: HourlyMode) => void;
}

const MODES: readonly { mode: HourlyMode; label: string; icon: ReactNode }[] = [
  { mode: 'words', label: 'Слова', icon: <LinesIcon size={14} /> },
  { mode: 'notes', label: 'Заметки', icon: <DocumentIcon size={14} /> },
];

const hourLabel = (label: unknown) => formatHourRange(Number(label));

function hourlySummary(hourly: readonly StatsHourPoint[]): string {
  const peak = peakHour(hourly);
  return peak === null
    ? 'По часам: активности пока нет.'
    : `По часам: пик в ${formatHour(peak.hour)}, ${countRu(peak.wordCount, WORD_FORMS, formatInteger(peak.wordCount))}, ${countRu(peak.noteCount, NOTE_FORMS, formatInteger(peak.noteCount))}.`;
}

/** "По часам" of the day view: words as an amber area or notes as a blue line over the 24 hours, with a switch between them. */
export const HourlyChart = memo(function HourlyChart({ day, hourly, mode, onModeChange }: HourlyChartProps) {
  const switcher = (
    <div className="kov-stats-segmented" role="group" aria-label="Показатель по часам">
      {MODES.map((entry) => (
        <button
          key={entry.mode}
          type="button"
          aria-pressed={mode === entry.mode}
          onClick={() => onModeChange(entry.mode)}
          className={cx(
            'inline-flex items-center gap-1.5 px-3 py-1 text-xs font-semibold',
            mode === entry.mode ? 'kov-stats-segmented-active' : 'text-ink hover:text-ink-strong',
          )}
        >
          {entry.icon}
          {entry.label}
        </button>
      ))}
    </div>
  );
  return (
    <ChartCard title="По часам" meta={formatDayShort(day)} icon={<ClockIcon />} action={switcher} height={350} summary={hourlySummary(hourly)}>
      {({ pointed }) => (
        <ResponsiveContainer width="100%" height={350}>
          <ComposedChart data={hourly as StatsHourPoint[]} margin={HOURLY_CHART_MARGIN}>
            <defs>
              <linearGradient id="hourlyWordsArea" x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor="var(--stats-amber-strong)" stopOpacity={0.28} />
                <stop offset="100%" stopColor="var(--stats-amber-strong)" stopOpacity={0.03} />
              </linearGradient>
            </defs>
            <CartesianGrid {...GRID_PROPS} />
            <XAxis dataKey="hour" tickFormatter={formatHour} interval={HOURLY_TICK_INTERVAL} {...X_AXIS_PROPS} />
            {mode === 'words' ? (
              <YAxis yAxisId="words" tickFormatter={formatCompact} width={42} {...Y_AXIS_PROPS} />
            ) : (
              <YAxis yAxisId="notes" orientation="left" allowDecimals={false} width={42} {...Y_AXIS_PROPS} />
            )}
            {pointed ? (
              <Tooltip
                cursor={TOOLTIP_CURSOR}
                contentStyle={TOOLTIP_CONTENT_STYLE}
                formatter={(value) => [formatInteger(Number(value)), mode === 'words' ? 'Слова' : 'Заметки']}
                labelFormatter={hourLabel}
              />
            ) : null}
            {mode === 'words' ? (
              <Area
                yAxisId="words"
                type="monotone"
                dataKey="wordCount"
                name="Слова"
                stroke="var(--stats-amber-strong)"
                strokeWidth={2.4}
                fill="url(#hourlyWordsArea)"
                dot={{ r: 2, fill: 'var(--stats-amber-strong)' }}
                activeDot={ACTIVE_DOT}
              />
            ) : (
              <Line
                yAxisId="notes"
                type="monotone"
                dataKey="noteCount"
                name="Заметки"
                stroke="var(--stats-blue)"
                strokeWidth={2.5}
                dot={{ r: 2, fill: 'var(--stats-blue)' }}
                activeDot={ACTIVE_DOT}
              />
            )}
          </ComposedChart>
        </ResponsiveContainer>
      )}
    </ChartCard>
  );
});
