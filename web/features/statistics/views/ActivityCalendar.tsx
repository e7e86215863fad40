import { memo } from 'react';
import { cx } from '../../../ui';
import { calendarWeeks, heatColor } from '../derivations';
import { formatDayShort, formatInteger, weekdayAbbreviations } from '../format';
import type { StatsHeatCell } from '../types';
import { useFocusDay } from './focus-context';
import { GridIcon } from './icons';
import { CardPlaceholder, StatsCard } from './StatsCard';
import { countRu, NOTE_FORMS, WORD_FORMS } from '../../../lib/records';

/** The label and tooltip of a calendar day. */
export function calendarCellLabel(cell: StatsHeatCell): string {
  return `${formatDayShort(cell.day)}: ${countRu(cell.noteCount, NOTE_FORMS, formatInteger(cell.noteCount))}, ${countRu(cell.wordCount, WORD_FORMS, formatInteger(cell.wordCount))}`;
}

const CELL = 'aspect-square w-full rounded-[5px]';

/** "Календарь": the period's days as a heat grid, a column per week (Monday on top); pressing a day selects it. */
export const ActivityCalendar = memo(function ActivityCalendar({ cells }: { readonly cells: readonly StatsHeatCell[] }) {
  const { focusDay, selectDay } = useFocusDay();
  const weeks = calendarWeeks(cells);
  return (
    <StatsCard title="Календарь" meta={`${cells.length} дней`} icon={<GridIcon />}>
      {cells.length === 0 ? (
        <CardPlaceholder minHeight={180} text="Нет данных за период." />
      ) : (
        <>
          <div className="overflow-x-auto pb-1">
            <div
              className="grid grid-flow-col gap-1"
              style={{ gridTemplateRows: 'repeat(7, minmax(0, 1fr))', gridTemplateColumns: `1.75rem repeat(${weeks.length}, minmax(0.85rem, 1.6rem))` }}
            >
              {weekdayAbbreviations.map((name) => (
                <span key={name} className="flex items-center text-[10px] font-semibold text-ink-soft">
                  {name}
                </span>
              ))}
              {weeks.flatMap((week, column) =>
                week.map((cell, row) =>
                  cell === null ? (
                    <span key={`blank-${column}-${row}`} className={CELL} />
                  ) : (
                    <button
                      key={cell.day}
                      type="button"
                      title={calendarCellLabel(cell)}
                      aria-label={calendarCellLabel(cell)}
                      aria-pressed={cell.day === focusDay}
                      data-day={cell.day}
                      onClick={() => selectDay(cell.day)}
                      className={cx(
                        CELL,
                        'transition-transform duration-150 hover:scale-110 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-[var(--stats-blue)]',
                        cell.day === focusDay && 'ring-2 ring-[var(--stats-violet)] ring-offset-1 ring-offset-paper',
                      )}
                      style={{ backgroundColor: heatColor(cell.intensity) }}
                    />
                  ),
                ),
              )}
            </div>
          </div>
          <div className="flex items-center gap-1.5 text-[11px] text-ink-soft" aria-hidden="true">
            <span>Тише</span>
            {[0, 1, 2, 3, 4].map((step) => (
              <span key={step} className="h-3 w-3 rounded-[3px]" style={{ backgroundColor: heatColor(step) }} />
            ))}
            <span>Плотнее</span>
          </div>
        </>
      )}
    </StatsCard>
  );
});
