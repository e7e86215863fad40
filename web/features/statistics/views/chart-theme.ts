import type { CSSProperties } from 'react';
import { axisTick } from './axis-tick';

// Settings every chart of the page shares.

export const CHART_MARGIN = { top: 16, right: 8, bottom: 4, left: 0 } as const;

/** The width of a day chart's plot: the chart's width less its y axis and side margins (0 while the width is unknown). */
export function plotWidth(chartWidth: number, yAxisWidth: number): number {
  return Math.max(0, chartWidth - yAxisWidth - CHART_MARGIN.left - CHART_MARGIN.right);
}
export const HOURLY_CHART_MARGIN = { ...CHART_MARGIN, top: 14 } as const;

/** X axis look: small ink ticks (`AxisTickLabel`), 18 px minimum gap, 8 px margin, no axis line clutter. */
export const X_AXIS_PROPS = { tick: axisTick, minTickGap: 18, tickMargin: 8, tickLine: false, axisLine: false } as const;
/**
 * Y axis look: small ink ticks (`AxisTickLabel`). Its few round ticks never
 * crowd each other, so every one is labelled (interval 0) without laying out
 * each label first to check.
 */
export const Y_AXIS_PROPS = { tick: axisTick, tickLine: false, axisLine: false, interval: 0 } as const;

/**
 * Horizontal grid lines only. The grid would still place its vertical lines
 * by laying out every x tick label (a text measurement per day) before
 * dropping them; it is told there are none instead.
 */
export const GRID_PROPS = { vertical: false, verticalCoordinatesGenerator: () => [], stroke: 'var(--color-border-dim)' } as const;

export const TOOLTIP_CURSOR = { fill: 'rgba(50, 91, 111, 0.10)' } as const;
export const TOOLTIP_CONTENT_STYLE: CSSProperties = {
  background: 'var(--color-paper)',
  border: '1px solid var(--color-border-dim)',
  borderRadius: 10,
  color: 'var(--color-ink-strong)',
  fontSize: 12,
  boxShadow: 'var(--app-shadow-panel)',
};

/** The vertical marker of the focus day. */
export const FOCUS_LINE_PROPS = { stroke: 'var(--stats-violet)', strokeDasharray: '4 4', strokeOpacity: 0.72 } as const;

export const ACTIVE_DOT = { r: 5, fill: 'var(--stats-violet)', stroke: 'var(--color-paper)' } as const;

/** The day a chart click reports, or null when it reports none. */
export function clickedDay(state: { activeLabel?: string | number | undefined } | null | undefined): string | null {
  const label = state?.activeLabel;
  return typeof label === 'string' && label !== '' ? label : null;
}
