import { memo } from 'react';
import { Area, CartesianGrid, ComposedChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { animatesSeries, chartAverage, dayTickInterval } from '../derivations';
import { formatCompact, formatDayNumeric, formatInteger, formatRangeDays } from '../format';
import type { StatsDayPoint } from '../types';
import { ACTIVE_DOT, CHART_MARGIN, FOCUS_LINE_PROPS, GRID_PROPS, TOOLTIP_CONTENT_STYLE, TOOLTIP_CURSOR, X_AXIS_PROPS, Y_AXIS_PROPS, plotWidth } from './chart-theme';
import { dayLabel, focusSentence, hasDay, useDayClick } from './day-chart-parts';
import { useFocusDay } from './focus-context';
import { LinesIcon } from './icons';
import { ChartCard, ChartLayer } from './StatsCard';

const Y_AXIS_WIDTH = 44;

export interface DayChartProps {
  readonly points: readonly StatsDayPoint[];
  readonly from: string;
  readonly to: string;
}

const wordsValue = (value: unknown) => [formatInteger(Number(value)), 'Слова'] as [string, string];

/** "Слова": the words of each day as an amber area, with the average and the focus marker; a click selects the day. */
export const WordsChart = memo(function WordsChart({ points, from, to }: DayChartProps) {
  const { focusDay } = useFocusDay();
  const onClick = useDayClick();
  const average = chartAverage(points, 'wordCount');
  return (
    <ChartCard
      title="Слова"
      meta={`${formatRangeDays(from, to)} · ср. ${formatCompact(average)}/день`}
      icon={<LinesIcon />}
      height={330}
      placeholder={points.length === 0 ? { minHeight: 320, text: 'Нет данных за период.' } : null}
      series={points}
      summary={`Слова по дням. В среднем ${formatInteger(average)} в день.${focusSentence(points, focusDay)}`}
    >
      {({ layers, pointed, width }) => (
        <ResponsiveContainer width="100%" height={330}>
          <ComposedChart data={points as StatsDayPoint[]} margin={CHART_MARGIN} onClick={onClick}>
            <defs>
              <linearGradient id="wordsArea" x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor="var(--stats-amber-strong)" stopOpacity={0.3} />
                <stop offset="100%" stopColor="var(--stats-amber-strong)" stopOpacity={0.03} />
              </linearGradient>
            </defs>
            {layers >= ChartLayer.axes ? (
              <>
                <CartesianGrid {...GRID_PROPS} />
                <XAxis dataKey="day" tickFormatter={formatDayNumeric} interval={dayTickInterval(points.length, plotWidth(width, Y_AXIS_WIDTH))} {...X_AXIS_PROPS} />
                <YAxis tickFormatter={formatCompact} width={Y_AXIS_WIDTH} {...Y_AXIS_PROPS} />
              </>
            ) : null}
            {pointed ? <Tooltip cursor={TOOLTIP_CURSOR} contentStyle={TOOLTIP_CONTENT_STYLE} formatter={wordsValue} labelFormatter={dayLabel} /> : null}
            {layers >= ChartLayer.marks && average > 0 ? <ReferenceLine y={average} stroke="var(--stats-amber)" strokeDasharray="5 5" strokeOpacity={0.8} /> : null}
            {layers >= ChartLayer.marks && hasDay(points, focusDay) ? <ReferenceLine x={focusDay} {...FOCUS_LINE_PROPS} /> : null}
            {layers >= ChartLayer.series ? (
              <Area
                type="monotone"
                dataKey="wordCount"
                name="Слова"
                stroke="var(--stats-amber-strong)"
                strokeWidth={2.4}
                fill="url(#wordsArea)"
                activeDot={ACTIVE_DOT}
                isAnimationActive={animatesSeries(points.length)}
              />
            ) : null}
          </ComposedChart>
        </ResponsiveContainer>
      )}
    </ChartCard>
  );
});
