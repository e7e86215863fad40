import { memo } from 'react';
import { Area, CartesianGrid, ComposedChart, ReferenceArea, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { MoodGlyph } from '../../mood';
import { dayTickInterval, moodSeriesName } from '../derivations';
import { formatDayNumeric, formatDayShort, formatInteger, formatPercent, formatRangeDays } from '../format';
import { moodTitle, moodValueColor } from '../mood-scale';
import type { StatsMoodPoint, StatsMoodSummary } from '../types';
import { ACTIVE_DOT, CHART_MARGIN, FOCUS_LINE_PROPS, GRID_PROPS, TOOLTIP_CONTENT_STYLE, TOOLTIP_CURSOR, X_AXIS_PROPS, Y_AXIS_PROPS, clickedDay } from './chart-theme';
import { dayLabel, hasDay } from './day-chart-parts';
import { useFocusDay } from './focus-context';
import { ChartCard } from './StatsCard';

const MOOD_TICKS = [0, 25, 50, 75, 100];

/** A dot only for a value with no value on either side, which the unbridged line would not show at all. */
function isolatedDot(points: readonly StatsMoodPoint[]) {
  return function IsolatedDot({ cx, cy, index }: { cx?: number; cy?: number; index?: number }) {
    const at = index ?? -1;
    const alone = points[at]?.averageValue != null && points[at - 1]?.averageValue == null && points[at + 1]?.averageValue == null;
    if (!alone || cx === undefined || cy === undefined) return <g key={`mood-dot-${at}`} />;
    return <circle key={`mood-dot-${at}`} cx={cx} cy={cy} r={3} fill="var(--stats-teal)" stroke="var(--color-paper)" strokeWidth={1.5} />;
  };
}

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
  const { focusDay, selectDay } = useFocusDay();
  const points = mood.points;
  const hasEntries = mood.entries > 0;
  return (
    <ChartCard
      title="Настроение"
      meta={hasEntries ? `${moodTitle(mood.dominantLabel)} · ${formatPercent(mood.coverage)} покрытия` : formatRangeDays(from, to)}
      icon={<MoodGlyph label={mood.dominantLabel} size="sm" active={mood.dominantLabel !== null} />}
      height={320}
      placeholder={hasEntries ? null : { minHeight: 300, text: 'Настроение пока не отмечалось.' }}
      summary={moodSummary(mood, focusDay)}
    >
      <ResponsiveContainer width="100%" height={320}>
        <ComposedChart
          data={points as StatsMoodPoint[]}
          margin={CHART_MARGIN}
          onClick={(state) => {
            const day = clickedDay(state);
            if (day !== null) selectDay(day);
          }}
        >
          <defs>
            <linearGradient id="moodArea" x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" stopColor="var(--stats-teal)" stopOpacity={0.34} />
              <stop offset="100%" stopColor="var(--stats-teal)" stopOpacity={0.04} />
            </linearGradient>
          </defs>
          <ReferenceArea y1={0} y2={40} fill="var(--stats-rose)" fillOpacity={0.06} strokeOpacity={0} />
          <ReferenceArea y1={40} y2={60} fill="var(--stats-amber)" fillOpacity={0.07} strokeOpacity={0} />
          <ReferenceArea y1={60} y2={100} fill="var(--stats-teal)" fillOpacity={0.06} strokeOpacity={0} />
          <CartesianGrid {...GRID_PROPS} />
          <XAxis dataKey="day" tickFormatter={formatDayNumeric} interval={dayTickInterval(points.length)} {...X_AXIS_PROPS} />
          <YAxis domain={[0, 100]} ticks={MOOD_TICKS} width={34} {...Y_AXIS_PROPS} />
          <Tooltip
            cursor={TOOLTIP_CURSOR}
            contentStyle={TOOLTIP_CONTENT_STYLE}
            formatter={(value, _name, item) => [
              `${formatInteger(Math.round(Number(value)))} / 100`,
              moodSeriesName(item?.payload as StatsMoodPoint | undefined),
            ]}
            labelFormatter={dayLabel}
          />
          {mood.averageValue !== null ? (
            <ReferenceLine y={mood.averageValue} stroke={moodValueColor(mood.averageValue)} strokeDasharray="5 5" strokeOpacity={0.82} />
          ) : null}
          {hasDay(points, focusDay) ? <ReferenceLine x={focusDay} {...FOCUS_LINE_PROPS} /> : null}
          <Area
            type="monotone"
            dataKey="averageValue"
            name="Настроение"
            stroke="var(--stats-teal)"
            strokeWidth={2.8}
            fill="url(#moodArea)"
            connectNulls={false}
            dot={isolatedDot(points)}
            activeDot={ACTIVE_DOT}
          />
        </ComposedChart>
      </ResponsiveContainer>
    </ChartCard>
  );
});
