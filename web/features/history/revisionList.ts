import { format, isSameDay, subDays } from 'date-fns';
import { ru } from 'date-fns/locale';
import type { NoteRevision, RevisionKind } from '../../api';
import { pluralRu } from '../records';

/** One line of the history: the revision, its time, what kind it is and the change in words since the one before. */
export interface RevisionLine {
  readonly revision: NoteRevision;
  readonly time: string;
  readonly kindLabel: string;
  readonly change: string;
}

/** The revisions of one day, under its heading. */
export interface RevisionDay {
  readonly label: string;
  readonly lines: RevisionLine[];
}

const KIND_LABELS: Record<RevisionKind, string> = {
  save: 'Сохранение',
  restore: 'До восстановления',
  conflict: 'Текст из конфликта',
  import: 'Импорт',
};

/** How the history names a kind of revision. */
export function revisionKindLabel(kind: string): string {
  return KIND_LABELS[kind as RevisionKind] ?? 'Версия';
}

function words(count: number): string {
  return pluralRu(count, 'слово', 'слова', 'слов');
}

/** "+120 слов", "−3 слова", "без изменений"; the oldest known revision shows its own count ("45 слов"). */
export function wordChange(revision: NoteRevision, older: NoteRevision | undefined): string {
  if (older === undefined) return `${revision.words} ${words(revision.words)}`;
  const delta = revision.words - older.words;
  if (delta === 0) return 'без изменений';
  return `${delta > 0 ? '+' : '−'}${Math.abs(delta)} ${words(delta)}`;
}

/** "Сегодня", "Вчера", or the date ("3 января 2027"), in the viewer's time zone. */
export function dayLabel(at: Date, now: Date): string {
  if (isSameDay(at, now)) return 'Сегодня';
  if (isSameDay(at, subDays(now, 1))) return 'Вчера';
  return format(at, 'd MMMM yyyy', { locale: ru });
}

/**
 * The revisions (newest first, as listed) grouped by day in their order,
 * each with its time, kind and the change in words from the next older one.
 */
export function revisionDays(revisions: readonly NoteRevision[], now: Date): RevisionDay[] {
  const days: RevisionDay[] = [];
  revisions.forEach((revision, index) => {
    const at = new Date(revision.savedAt);
    const label = Number.isNaN(at.getTime()) ? 'Без даты' : dayLabel(at, now);
    const line: RevisionLine = {
      revision,
      time: Number.isNaN(at.getTime()) ? '' : format(at, 'HH:mm'),
      kindLabel: revisionKindLabel(revision.kind),
      change: wordChange(revision, revisions[index + 1]),
    };
    const last = days[days.length - 1];
    if (last !== undefined && last.label === label) last.lines.push(line);
    else days.push({ label, lines: [line] });
  });
  return days;
}
