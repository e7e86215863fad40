import { memo } from 'react';
import { CartesianGrid, ComposedChart, Line, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { animatesSeries, chartAverage, dayTickInterval, showsDots } from '../derivations';
import { formatCompact, formatDayNumeric, formatDecimal, formatInteger, formatRangeDays } from '../format';
import type { StatsDayPoint } from '../types';
import { ACTIVE_DOT, CHART_MARGIN, FOCUS_LINE_PROPS, GRID_PROPS, TOOLTIP_CONTENT_STYLE, TOOLTIP_CURSOR, X_AXIS_PROPS, Y_AXIS_PROPS, plotWidth } from './chart-theme';
import { dayLabel, focusSentence, hasDay, useDayClick } from './day-chart-parts';
import { useFocusDay } from './focus-context';
import { DocumentIcon } from './icons';
import { ChartCard, ChartLayer } from './StatsCard';
import type { DayChartProps } from './WordsChart';

const Y_AXIS_WIDTH = 36;

const NOTE_DOT = { r: 2, fill: 'var(--stats-blue)', stroke: 'var(--stats-blue)' } as const;
const notesValue = (value: unknown) => [formatInteger(Number(value)), 'Заметки'] as [string, string];

/** "Заметки": the notes of each day as a blue line (dots up to a month), with the average and the focus marker; a click selects the day. */
export const NotesChart = memo(function NotesChart({ points, from, to }: DayChartProps) {
  const { focusDay } = useFocusDay();
  const onClick = useDayClick();
  const average = chartAverage(points, 'noteCount');
  return (
    <ChartCard
      title="Заметки"
      meta={`${formatRangeDays(from, to)} · ср. ${formatDecimal(average)}/день`}
      icon={<DocumentIcon />}
      height={330}
      placeholder={points.length === 0 ? { minHeight: 320, text: 'Нет данных за период.' } : null}
      series={points}
      summary={`Заметки по дням. В среднем ${formatDecimal(average)} в день.${focusSentence(points, focusDay)}`}
    >
      {({ layers, pointed, width }) => (
        <ResponsiveContainer width="100%" height={330}>
          <ComposedChart data={points as StatsDayPoint[]} margin={CHART_MARGIN} onClick={onClick}>
            {layers >= ChartLayer.axes ? (
              <>
                <CartesianGrid {...GRID_PROPS} />
                <XAxis dataKey="day" tickFormatter={formatDayNumeric} interval={dayTickInterval(points.length, plotWidth(width, Y_AXIS_WIDTH))} {...X_AXIS_PROPS} />
                <YAxis allowDecimals={false} tickFormatter={formatCompact} width={Y_AXIS_WIDTH} {...Y_AXIS_PROPS} />
              </>
            ) : null}
            {pointed ? <Tooltip cursor={TOOLTIP_CURSOR} contentStyle={TOOLTIP_CONTENT_STYLE} formatter={notesValue} labelFormatter={dayLabel} /> : null}
            {layers >= ChartLayer.marks && average > 0 ? <ReferenceLine y={average} stroke="var(--stats-blue-soft)" strokeDasharray="5 5" strokeOpacity={0.9} /> : null}
            {layers >= ChartLayer.marks && hasDay(points, focusDay) ? <ReferenceLine x={focusDay} {...FOCUS_LINE_PROPS} /> : null}
            {layers >= ChartLayer.series ? (
              <Line
                type="monotone"
                dataKey="noteCount"
                name="Заметки"
                stroke="var(--stats-blue)"
                strokeWidth={2.8}
                dot={showsDots(points.length) ? NOTE_DOT : false}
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
