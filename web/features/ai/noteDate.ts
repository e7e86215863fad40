import { format } from 'date-fns';
import { ru } from 'date-fns/locale';

/**
 * The date of the details panel: the note's last save, or `now` for a note
 * never saved (or a time that cannot be read), as "5 дек. 2025 в 14:03".
 */
export function formatNoteDate(updatedAt: string | null | undefined, isDraft: boolean, now: number): string {
  const saved = !isDraft && updatedAt ? Date.parse(updatedAt) : Number.NaN;
  return format(Number.isNaN(saved) ? now : saved, "d MMM yyyy 'в' HH:mm", { locale: ru });
}
