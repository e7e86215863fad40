import { useCallback, useId, useState, type ReactNode } from 'react';
import { cx } from '../../../ui';
import { animatesSeries } from '../derivations';
import { useTurns } from './turns';
import { useElementWidth } from './useElementWidth';

export interface CardHeaderProps {
  readonly titleId?: string;
  readonly icon?: ReactNode;
  readonly title: string;
  readonly meta?: ReactNode;
  readonly action?: ReactNode;
}

/** A card's header: an optional tinted icon, the title with an optional meta line, and an optional action at the right. */
export function CardHeader({ titleId, icon, title, meta, action }: CardHeaderProps) {
  return (
    <div className="flex items-start justify-between gap-3">
      <div className="flex min-w-0 items-center gap-2.5">
        {icon ? <span className="kov-stats-icon shrink-0">{icon}</span> : null}
        <div className="min-w-0">
          <h2 id={titleId} className="truncate text-sm font-bold text-ink-strong">
            {title}
          </h2>
          {meta !== undefined && meta !== null ? <p className="kov-stats-note truncate">{meta}</p> : null}
        </div>
      </div>
      {action ? <div className="shrink-0">{action}</div> : null}
    </div>
  );
}

export interface StatsCardProps extends Omit<CardHeaderProps, 'titleId'> {
  readonly className?: string;
  readonly children?: ReactNode;
}

/** A card of the page: a region named by its title, with the shared header above its content. */
export function StatsCard({ className, children, ...header }: StatsCardProps) {
  const titleId = useId();
  return (
    <section aria-labelledby={titleId} className={cx('kov-stats-card flex min-w-0 flex-col gap-4 p-4 sm:p-5', className)}>
      <CardHeader titleId={titleId} {...header} />
      {children}
    </section>
  );
}

/** The text shown in place of an empty series, at a given minimum height. */
export function CardPlaceholder({ minHeight, text }: { readonly minHeight: number; readonly text: string }) {
  return (
    <div className="kov-stats-inset flex items-center justify-center px-4 text-center text-sm text-ink-soft" style={{ minHeight }}>
      {text}
    </div>
  );
}

export interface ChartCardProps extends Omit<StatsCardProps, 'children'> {
  /** Height of the chart container in px. */
  readonly height: number;
  /** Shown instead of the chart when given. */
  readonly placeholder?: { readonly minHeight: number; readonly text: string } | null;
  /** What the chart shows, for those who cannot see it. */
  readonly summary: string;
  /**
   * The chart's points. A long series (one that appears without animation)
   * is drawn again layer by layer when it changes, rather than redrawn whole
   * in one task; a short one is updated in place.
   */
  readonly series?: readonly unknown[];
  /** Draws the chart, layer by layer (see `ChartView`). */
  readonly children: (view: ChartView) => ReactNode;
}

/** The layers of a chart, mounted in this order, each in its own turn. */
export const ChartLayer = { surface: 1, axes: 2, series: 3, marks: 4 } as const;

/** What of a chart may be drawn now. */
export interface ChartView {
  /** How many layers (`ChartLayer`) are mounted: the empty surface, the axes with the grid and bands, the series, the reference lines. */
  readonly layers: number;
  /** True for good once the pointer or the focus first comes to the chart: what only answers to them (the tooltip) is mounted from then on. */
  readonly pointed: boolean;
  /** The chart's width in px, following resizes; 0 until measured. */
  readonly width: number;
}

/**
 * A card holding a chart of a fixed height, or its placeholder. The card, its
 * height and the chart's text equivalent are there at once; the chart itself
 * is mounted layer by layer in turns (see `useTurns`).
 */
export function ChartCard({ height, placeholder, summary, series, children, ...card }: ChartCardProps) {
  const summaryId = useId();
  const { place, layers } = useTurns(ChartLayer.marks, series && !animatesSeries(series.length) ? series : undefined);
  const [pointed, setPointed] = useState(false);
  const point = () => setPointed(true);
  const [figure, setFigure] = useState<Element | null>(null);
  const width = useElementWidth(figure);
  const hold = useCallback(
    (element: Element | null) => {
      place(element);
      setFigure(element);
    },
    [place],
  );
  return (
    <StatsCard {...card}>
      {placeholder ? (
        <CardPlaceholder minHeight={placeholder.minHeight} text={placeholder.text} />
      ) : (
        <figure
          ref={hold}
          className="m-0 min-w-0"
          aria-describedby={summaryId}
          style={{ height }}
          data-chart-layers={layers}
          onPointerEnter={point}
          onFocus={point}
        >
          <figcaption id={summaryId} className="sr-only">
            {summary}
          </figcaption>
          {layers > 0 ? children({ layers, pointed, width }) : null}
        </figure>
      )}
    </StatsCard>
  );
}

/** A heavy part of the page, mounted in its own turn (see `useTurns`); until then an empty card of its height holds its place. */
export function DeferredPart({ height, children }: { readonly height: number; readonly children: ReactNode }) {
  const { place, layers } = useTurns(1);
  return layers > 0 ? children : <div ref={place} aria-hidden="true" className="kov-stats-card" style={{ minHeight: height }} data-pending-part="" />;
}
