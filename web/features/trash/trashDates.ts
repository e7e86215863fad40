import { format } from 'date-fns';
import { ru } from 'date-fns/locale';
import { dayLabel } from '../history';

/** "Удалена сегодня в 14:05", "Удалена вчера в 09:30", "Удалена 3 января 2027 в 18:00". */
export function deletedLabel(deletedAt: string, now: Date): string {
  const at = new Date(deletedAt);
  if (Number.isNaN(at.getTime())) return 'Удалена';
  const day = dayLabel(at, now);
  const dayText = day === 'Сегодня' || day === 'Вчера' ? day.toLowerCase() : format(at, 'd MMMM yyyy', { locale: ru });
  return `Удалена ${dayText} в ${format(at, 'HH:mm')}`;
}
