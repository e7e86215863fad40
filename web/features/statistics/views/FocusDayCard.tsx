import { memo } from 'react';
import { cx } from '../../../ui';
import { describeFocusDay, focusDayFigures, intensityBadgeStyle, type IntensityBadgeStyle } from '../derivations';
import { formatDayShort, formatDecimal, formatInteger, formatSignedPercent, weekdayName, weekdayOfDay } from '../format';
import type { StatisticsReport, StatsDayPoint } from '../types';
import { useFocusDay } from './focus-context';
import { FocusIcon } from './icons';
import { StatsCard, CardPlaceholder } from './StatsCard';

const BADGE_CLASSES: Record<IntensityBadgeStyle, string> = {
  filled: 'border-transparent bg-[var(--stats-blue)] text-paper',
  soft: 'border-transparent bg-[rgba(50,91,111,0.14)] text-[var(--stats-blue)]',
  outlined: 'border-[rgba(50,91,111,0.35)] text-[var(--stats-blue)]',
  muted: 'border-border-dim text-ink-soft',
};

export interface FocusDayCardProps {
  readonly point: StatsDayPoint | null;
  readonly report: StatisticsReport;
}

/**
 * The focus day: its date and weekday, what makes it stand out, its calendar
 * intensity and four figures, and "Открыть заметки дня" where the page can show them.
 */
export const FocusDayCard = memo(function FocusDayCard({ point, report }: FocusDayCardProps) {
  const { openDay } = useFocusDay();
  if (point === null) {
    return (
      <StatsCard title="День" meta="нет данных" icon={<FocusIcon />}>
        <CardPlaceholder minHeight={120} text="Нет данных за период." />
      </StatsCard>
    );
  }
  const intensity = report.heatmap.find((cell) => cell.day === point.day)?.intensity ?? 0;
  const moodAverage = report.mood.points.find((mood) => mood.day === point.day)?.averageValue ?? null;
  const { wordsPerNote, changeVsAverage } = focusDayFigures(point, report);
  const figures = [
    { label: 'Заметки', value: formatInteger(point.noteCount) },
    { label: 'Слова', value: formatInteger(point.wordCount) },
    { label: 'Слов/зам.', value: formatDecimal(wordsPerNote) },
    { label: 'Настр.', value: moodAverage === null ? '—' : `${Math.round(moodAverage)}/100` },
  ];
  return (
    <StatsCard title="Фокус дня" meta={weekdayName(weekdayOfDay(point.day))} icon={<FocusIcon />}>
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="app-display text-3xl font-bold text-ink-strong" data-focus-day={point.day}>
            {formatDayShort(point.day)}
          </p>
          <p className="kov-stats-note mt-1">{describeFocusDay(point, report)}</p>
        </div>
        <span
          className={cx(
            'inline-flex shrink-0 items-center rounded-full border px-2.5 py-0.5 text-xs font-bold',
            BADGE_CLASSES[intensityBadgeStyle(intensity)],
          )}
        >
          {intensity > 0 ? `×${intensity}` : 'тихо'}
        </span>
      </div>
      <dl className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        {figures.map((figure) => (
          <div key={figure.label} className="kov-stats-inset flex flex-col-reverse gap-0.5 px-3 py-2">
            <dt className="text-[11px] font-semibold text-ink-soft">{figure.label}</dt>
            <dd className="m-0 text-base font-bold text-ink-strong">{figure.value}</dd>
          </div>
        ))}
      </dl>
      <p className="kov-stats-note">
        {changeVsAverage === null
          ? 'Средний активный день появится после первых слов.'
          : `${formatSignedPercent(changeVsAverage)} к среднему активному дню.`}
      </p>
      {openDay ? (
        <button type="button" className="kov-stats-open-day self-start" onClick={() => openDay(point.day)}>
          Открыть заметки дня
        </button>
      ) : null}
    </StatsCard>
  );
});
