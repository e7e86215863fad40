import { memo, type ReactNode } from 'react';
import { MoodGlyph } from '../../mood';
import { Skeleton } from '../../../ui';
import { activeHourCount, isDayView, peakHour } from '../derivations';
import { formatCompact, formatDecimal, formatHour, formatInteger, formatRange } from '../format';
import { moodTitle } from '../mood-scale';
import type { StatisticsReport } from '../types';
import { CalendarIcon, ClockIcon, DocumentIcon, LinesIcon } from './icons';
import { countRu, MARK_FORMS } from '../../../lib/records';

interface Tile {
  readonly label: string;
  readonly icon: ReactNode;
  readonly value: string;
  readonly caption: string;
}

function overviewTiles(report: StatisticsReport): Tile[] {
  const dayView = isDayView(report);
  const { totals, averages, mood } = report;
  const peak = peakHour(report.hourly);
  return [
    {
      label: 'Заметки',
      icon: <DocumentIcon />,
      value: formatInteger(totals.noteCount),
      caption: dayView ? 'за день' : `${formatDecimal(averages.notesPerDay)} / день`,
    },
    {
      label: 'Слова',
      icon: <LinesIcon />,
      value: formatInteger(totals.wordCount),
      caption: dayView ? 'за день' : `${formatCompact(averages.wordsPerDay)} / день`,
    },
    dayView
      ? {
          label: 'Часы',
          icon: <ClockIcon />,
          value: `${activeHourCount(report.hourly)} из 24`,
          caption: peak === null ? 'пик пока пустой' : `пик в ${formatHour(peak.hour)}`,
        }
      : { label: 'Дни', icon: <CalendarIcon />, value: `${totals.activeDays} из ${report.points.length}`, caption: 'активных дней' },
    {
      label: 'Настроение',
      icon: <MoodGlyph label={mood.dominantLabel} size="sm" active={mood.dominantLabel !== null} />,
      value: mood.averageValue === null ? '—' : `${Math.round(mood.averageValue)}/100`,
      caption: mood.entries > 0 ? `${countRu(mood.entries, MARK_FORMS, formatInteger(mood.entries))}, ${moodTitle(mood.dominantLabel)}` : 'нет отметок',
    },
  ];
}

/** The range chip and the four summary tiles of a report; each tile is a group named by its label. */
export const StatsOverviewStrip = memo(function StatsOverviewStrip({ report }: { readonly report: StatisticsReport }) {
  return (
    <div className="flex flex-col gap-3">
      <p className="inline-flex w-fit items-center gap-2 rounded-full border border-[rgba(50,91,111,0.16)] bg-paper/70 px-3 py-1 text-xs">
        <span className="font-bold text-ink-strong">{formatRange(report.from, report.to)}</span>
        <span className="text-ink-soft">{isDayView(report) ? 'Дневной срез по часам' : 'Периодный обзор'}</span>
      </p>
      <div className="grid grid-cols-2 gap-2.5 lg:grid-cols-4">
        {overviewTiles(report).map((tile) => (
          <div key={tile.label} role="group" aria-label={tile.label} className="kov-stats-inset flex flex-col gap-1 px-3.5 py-3">
            <span className="flex items-center gap-2 text-xs font-semibold text-ink-soft">
              <span className="text-[var(--stats-blue)]">{tile.icon}</span>
              {tile.label}
            </span>
            <span className="app-display text-2xl font-bold text-ink-strong">{tile.value}</span>
            <span className="kov-stats-note">{tile.caption}</span>
          </div>
        ))}
      </div>
    </div>
  );
});

/** The overview while the report loads: the chip and four tile shapes. */
export function StatsOverviewSkeleton() {
  return (
    <div className="flex flex-col gap-3" aria-hidden="true">
      <Skeleton className="h-6 w-52 rounded-full" />
      <div className="grid grid-cols-2 gap-2.5 lg:grid-cols-4">
        {[0, 1, 2, 3].map((tile) => (
          <Skeleton key={tile} className="h-[6.25rem] rounded-xl" />
        ))}
      </div>
    </div>
  );
}
