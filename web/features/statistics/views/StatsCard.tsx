import { useId, type ReactNode } from 'react';
import { cx } from '../../../ui';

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

export interface ChartCardProps extends StatsCardProps {
  /** Height of the chart container in px. */
  readonly height: number;
  /** Shown instead of the chart when given. */
  readonly placeholder?: { readonly minHeight: number; readonly text: string } | null;
  /** What the chart shows, for those who cannot see it. */
  readonly summary: string;
}

/** A card holding a chart of a fixed height, or its placeholder; the chart is described in text for assistive technology. */
export function ChartCard({ height, placeholder, summary, children, ...card }: ChartCardProps) {
  const summaryId = useId();
  return (
    <StatsCard {...card}>
      {placeholder ? (
        <CardPlaceholder minHeight={placeholder.minHeight} text={placeholder.text} />
      ) : (
        <figure className="m-0 min-w-0" aria-describedby={summaryId} style={{ height }}>
          <figcaption id={summaryId} className="sr-only">
            {summary}
          </figcaption>
          {children}
        </figure>
      )}
    </StatsCard>
  );
}

/** The place of a card that is not drawn yet: an empty card of its height. */
export function PendingCard({ height }: { readonly height: number }) {
  return <div aria-hidden="true" className="kov-stats-card" style={{ minHeight: height }} data-pending-card="" />;
}
