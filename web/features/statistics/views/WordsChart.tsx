import { memo } from 'react';
import { Area, CartesianGrid, ComposedChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { chartAverage, dayTickInterval } from '../derivations';
import { formatCompact, formatDayNumeric, formatInteger, formatRangeDays } from '../format';
import type { StatsDayPoint } from '../types';
import {
  ACTIVE_DOT,
  CHART_MARGIN,
  FOCUS_LINE_PROPS,
  GRID_PROPS,
  TOOLTIP_CONTENT_STYLE,
  TOOLTIP_CURSOR,
  X_AXIS_PROPS,
  Y_AXIS_PROPS,
  clickedDay,
} from './chart-theme';
import { dayLabel, focusSentence, hasDay } from './day-chart-parts';
import { useFocusDay } from './focus-context';
import { LinesIcon } from './icons';
import { ChartCard } from './StatsCard';

export interface DayChartProps {
  readonly points: readonly StatsDayPoint[];
  readonly from: string;
  readonly to: string;
}

/** "Слова": the words of each day as an amber area, with the average and the focus marker; a click selects the day. */
export const WordsChart = memo(function WordsChart({ points, from, to }: DayChartProps) {
  const { focusDay, selectDay } = useFocusDay();
  const average = chartAverage(points, 'wordCount');
  return (
    <ChartCard
      title="Слова"
      meta={`${formatRangeDays(from, to)} · ср. ${formatCompact(average)}/день`}
      icon={<LinesIcon />}
      height={330}
      placeholder={points.length === 0 ? { minHeight: 320, text: 'Нет данных за период.' } : null}
      summary={`Слова по дням. В среднем ${formatInteger(average)} в день.${focusSentence(points, focusDay)}`}
    >
      <ResponsiveContainer width="100%" height={330}>
        <ComposedChart
          data={points as StatsDayPoint[]}
          margin={CHART_MARGIN}
          onClick={(state) => {
            const day = clickedDay(state);
            if (day !== null) selectDay(day);
          }}
        >
          <defs>
            <linearGradient id="wordsArea" x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" stopColor="var(--stats-amber-strong)" stopOpacity={0.3} />
              <stop offset="100%" stopColor="var(--stats-amber-strong)" stopOpacity={0.03} />
            </linearGradient>
          </defs>
          <CartesianGrid {...GRID_PROPS} />
          <XAxis dataKey="day" tickFormatter={formatDayNumeric} interval={dayTickInterval(points.length)} {...X_AXIS_PROPS} />
          <YAxis tickFormatter={(value: number) => formatCompact(value)} width={44} {...Y_AXIS_PROPS} />
          <Tooltip
            cursor={TOOLTIP_CURSOR}
            contentStyle={TOOLTIP_CONTENT_STYLE}
            formatter={(value) => [formatInteger(Number(value)), 'Слова']}
            labelFormatter={dayLabel}
          />
          {average > 0 ? (
            <ReferenceLine y={average} stroke="var(--stats-amber)" strokeDasharray="5 5" strokeOpacity={0.8} />
          ) : null}
          {hasDay(points, focusDay) ? <ReferenceLine x={focusDay} {...FOCUS_LINE_PROPS} /> : null}
          <Area
            type="monotone"
            dataKey="wordCount"
            name="Слова"
            stroke="var(--stats-amber-strong)"
            strokeWidth={2.4}
            fill="url(#wordsArea)"
            activeDot={ACTIVE_DOT}
          />
        </ComposedChart>
      </ResponsiveContainer>
    </ChartCard>
  );
});
