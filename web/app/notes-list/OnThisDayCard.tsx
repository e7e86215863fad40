import { useQuery } from '@tanstack/react-query';
import { format } from 'date-fns';
import { onThisDayQuery, type OnThisDayYear } from '../../api';
import { pluralRu } from '../../features/records';

/** "Год назад", "2 года назад", "5 лет назад". */
export function yearsAgoLabel(years: number): string {
  if (years === 1) return 'Год назад';
  return `${years} ${pluralRu(years, 'год', 'года', 'лет')} назад`;
}

/** The zone of this browser, for the server's idea of "today". */
function localZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

export interface OnThisDayCardProps {
  readonly today: Date;
  readonly enabled: boolean;
  readonly onSelectNote: (id: string) => void;
}

/**
 * "В этот день": the notes of earlier years dated on today's month and day,
 * by year with title and preview; a click opens the note. Nothing when there
 * are none (or while they load).
 */
export function OnThisDayCard({ today, enabled, onSelectNote }: OnThisDayCardProps) {
  const day = format(today, 'yyyy-MM-dd');
  const query = useQuery({ ...onThisDayQuery(day, localZone()), enabled });
  const years: OnThisDayYear[] = query.data ?? [];
  if (years.length === 0) return null;
  return (
    <section className="kov-on-this-day" aria-label="В этот день">
      <h3 className="text-sm font-semibold text-ink-strong">В этот день</h3>
      {years.map((year) => (
        <div key={year.year}>
          <p className="kov-on-this-day-year">{yearsAgoLabel(today.getFullYear() - year.year)}</p>
          {year.notes.map((note) => (
            <button key={note.id} type="button" className="kov-on-this-day-note" onClick={() => onSelectNote(note.id)}>
              <span className="block truncate text-sm font-semibold text-ink-strong">{note.title || 'Без названия'}</span>
              {note.preview ? <span className="block truncate text-xs text-ink-soft">{note.preview}</span> : null}
            </button>
          ))}
        </div>
      ))}
    </section>
  );
}
