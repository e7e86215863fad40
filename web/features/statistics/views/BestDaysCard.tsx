import { memo } from 'react';
import { cx } from '../../../ui';
import { formatDayShort, formatInteger } from '../format';
import type { StatsDaySummary } from '../types';
import { useFocusDay } from './focus-context';
import { TrophyIcon } from './icons';
import { CardPlaceholder, StatsCard } from './StatsCard';
import { countRu, NOTE_FORMS } from '../../../lib/records';

/** "Лучшие дни": the top days by words, numbered; pressing one selects it. */
export const BestDaysCard = memo(function BestDaysCard({ days }: { readonly days: readonly StatsDaySummary[] }) {
  const { focusDay, selectDay } = useFocusDay();
  return (
    <StatsCard title="Лучшие дни" meta="по словам" icon={<TrophyIcon />}>
      {days.length === 0 ? (
        <CardPlaceholder minHeight={170} text="Активных дней пока нет." />
      ) : (
        <ol className="flex flex-col gap-1.5">
          {days.map((day, index) => (
            <li key={day.day}>
              <button
                type="button"
                aria-pressed={day.day === focusDay}
                onClick={() => selectDay(day.day)}
                className={cx(
                  'flex w-full items-center gap-3 rounded-xl px-2.5 py-2 text-left transition-colors duration-150',
                  day.day === focusDay ? 'bg-[rgba(111,88,185,0.1)] ring-1 ring-[rgba(111,88,185,0.45)]' : 'hover:bg-[rgba(50,91,111,0.06)]',
                )}
              >
                <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-[rgba(50,91,111,0.1)] text-xs font-bold text-[var(--stats-blue)]">
                  {index + 1}
                </span>
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="text-sm font-semibold text-ink-strong">{formatDayShort(day.day)}</span>
                  <span className="text-[11px] text-ink-soft">{countRu(day.noteCount, NOTE_FORMS, formatInteger(day.noteCount))}</span>
                </span>
                <span className="text-sm font-bold text-[var(--stats-blue)]">{formatInteger(day.wordCount)}</span>
              </button>
            </li>
          ))}
        </ol>
      )}
    </StatsCard>
  );
});
