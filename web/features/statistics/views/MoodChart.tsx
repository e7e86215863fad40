import { memo, useMemo } from 'react';
import { Area, CartesianGrid, ComposedChart, ReferenceArea, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis, useXAxisScale, useYAxisScale } from 'recharts';
import { MoodGlyph } from '../../mood';
import { animatesSeries, dayTickInterval, moodSeriesName } from '../derivations';
import { formatDayNumeric, formatDayShort, formatInteger, formatPercent, formatRangeDays } from '../format';
import { moodTitle, moodValueColor } from '../mood-scale';
import type { StatsMoodPoint, StatsMoodSummary } from '../types';
import { ACTIVE_DOT, CHART_MARGIN, FOCUS_LINE_PROPS, GRID_PROPS, TOOLTIP_CONTENT_STYLE, TOOLTIP_CURSOR, X_AXIS_PROPS, Y_AXIS_PROPS, plotWidth } from './chart-theme';
import { dayLabel, hasDay, useDayClick } from './day-chart-parts';
import { useFocusDay } from './focus-context';
import { ChartCard, ChartLayer } from './StatsCard';

const Y_AXIS_WIDTH = 34;

const MOOD_TICKS = [0, 25, 50, 75, 100];

/** The days with a value and no value on either side, which the unbridged line would not show at all. */
function isolatedPoints(points: readonly StatsMoodPoint[]): StatsMoodPoint[] {
  const has = (at: number) => points[at]?.averageValue != null;
  return points.filter((_, at) => has(at) && !has(at - 1) && !has(at + 1));
}

/** A dot for each isolated day, placed by the chart's scales (the series' own dots would visit every day). */
function IsolatedDots({ points }: { readonly points: readonly StatsMoodPoint[] }) {
  const x = useXAxisScale();
  const y = useYAxisScale();
  if (!x || !y) return null;
  return (
    <g className="kov-stats-mood-dots">
      {points.map((point) => {
        const cx = x(point.day, { position: 'middle' });
        const cy = y(point.averageValue);
        return cx === undefined || cy === undefined ? null : (
          <circle key={point.day} cx={cx} cy={cy} r={3} fill="var(--stats-teal)" stroke="var(--color-paper)" strokeWidth={1.5} />
        );
      })}
    </g>
  );
}

const moodValue = (value: unknown, _name: unknown, item: { payload?: unknown } | undefined) =>
  [`${formatInteger(Math.round(Number(value)))} / 100`, moodSeriesName(item?.payload as StatsMoodPoint | undefined)] as [string, string];

function moodSummary(mood: StatsMoodSummary, focusDay: string | null): string {
  const base = mood.averageValue === null ? 'Настроение: отметок нет.' : `Настроение: в среднем ${Math.round(mood.averageValue)} из 100.`;
  const point = mood.points.find((entry) => entry.day === focusDay);
  if (!point || point.averageValue === null) return base;
  return `${base} Фокус дня ${formatDayShort(point.day)}: ${Math.round(point.averageValue)} из 100.`;
}

export interface MoodChartProps {
  readonly mood: StatsMoodSummary;
  readonly from: string;
  readonly to: string;
}

/** "Настроение": the daily mood average over the scale's bands, with the period average and the focus marker; a click selects the day. */
export const MoodChart = memo(function MoodChart({ mood, from, to }: MoodChartProps) {
  const { focusDay } = useFocusDay();
  const onClick = useDayClick();
  const points = mood.points;
  const isolated = useMemo(() => isolatedPoints(points), [points]);
  const hasEntries = mood.entries > 0;
  return (
    <ChartCard
      title="Настроение"
      meta={hasEntries ? `${moodTitle(mood.dominantLabel)} · ${formatPercent(mood.coverage)} покрытия` : formatRangeDays(from, to)}
      icon={<MoodGlyph label={mood.dominantLabel} size="sm" active={mood.dominantLabel !== null} />}
      height={320}
      placeholder={hasEntries ? null : { minHeight: 300, text: 'Настроение пока не отмечалось.' }}
      series={points}
      summary={moodSummary(mood, focusDay)}
    >
      {({ layers, pointed, width }) => (
        <ResponsiveContainer width="100%" height={320}>
          <ComposedChart data={points as StatsMoodPoint[]} margin={CHART_MARGIN} onClick={onClick}>
            <defs>
              <linearGradient id="moodArea" x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor="var(--stats-teal)" stopOpacity={0.34} />
                <stop offset="100%" stopColor="var(--stats-teal)" stopOpacity={0.04} />
              </linearGradient>
            </defs>
            {layers >= ChartLayer.axes ? (
              <>
                <ReferenceArea y1={0} y2={40} fill="var(--stats-rose)" fillOpacity={0.06} strokeOpacity={0} />
                <ReferenceArea y1={40} y2={60} fill="var(--stats-amber)" fillOpacity={0.07} strokeOpacity={0} />
                <ReferenceArea y1={60} y2={100} fill="var(--stats-teal)" fillOpacity={0.06} strokeOpacity={0} />
                <CartesianGrid {...GRID_PROPS} />
                <XAxis dataKey="day" tickFormatter={formatDayNumeric} interval={dayTickInterval(points.length, plotWidth(width, Y_AXIS_WIDTH))} {...X_AXIS_PROPS} />
                <YAxis domain={[0, 100]} ticks={MOOD_TICKS} width={Y_AXIS_WIDTH} {...Y_AXIS_PROPS} />
              </>
            ) : null}
            {pointed ? <Tooltip cursor={TOOLTIP_CURSOR} contentStyle={TOOLTIP_CONTENT_STYLE} formatter={moodValue} labelFormatter={dayLabel} /> : null}
            {layers >= ChartLayer.marks && mood.averageValue !== null ? (
              <ReferenceLine y={mood.averageValue} stroke={moodValueColor(mood.averageValue)} strokeDasharray="5 5" strokeOpacity={0.82} />
            ) : null}
            {layers >= ChartLayer.marks && hasDay(points, focusDay) ? <ReferenceLine x={focusDay} {...FOCUS_LINE_PROPS} /> : null}
            {layers >= ChartLayer.series ? (
              <>
                <Area
                  type="monotone"
                  dataKey="averageValue"
                  name="Настроение"
                  stroke="var(--stats-teal)"
                  strokeWidth={2.8}
                  fill="url(#moodArea)"
                  connectNulls={false}
                  dot={false}
                  isAnimationActive={animatesSeries(points.length)}
                  activeDot={ACTIVE_DOT}
                />
                {isolated.length > 0 ? <IsolatedDots points={isolated} /> : null}
              </>
            ) : null}
          </ComposedChart>
        </ResponsiveContainer>
      )}
    </ChartCard>
  );
});
