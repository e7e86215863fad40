import { memo } from 'react';
import { barPercent } from '../derivations';
import { formatInteger, formatPercent } from '../format';
import type { StatsActivityShare, StatsMoodSummary } from '../types';
import { TagIcon } from './icons';
import { CardPlaceholder, StatsCard } from './StatsCard';

function ActivityColumn({ title, items, color }: { readonly title: string; readonly items: readonly StatsActivityShare[]; readonly color: string }) {
  const largest = Math.max(0, ...items.map((item) => item.count));
  return (
    <div className="flex min-w-0 flex-col gap-3">
      <h3 className="text-xs font-bold uppercase tracking-wider text-ink-soft">{title}</h3>
      {items.length === 0 ? (
        <p className="rounded-xl border border-dashed border-border-dim px-3 py-4 text-center text-sm text-ink-soft">Нет тегов</p>
      ) : (
        <ul className="flex flex-col gap-3">
          {items.map((item) => (
            <li key={item.label} className="kov-stats-activity-row">
              <span className="truncate text-sm font-semibold text-ink-strong">{item.label}</span>
              <span className="text-sm font-bold text-ink-strong">{formatInteger(item.count)}</span>
              <span className="h-2 overflow-hidden rounded-full bg-[rgba(50,91,111,0.08)]">
                <span className="block h-full rounded-full" style={{ width: `${barPercent(item.count, largest, 6)}%`, backgroundColor: color }} />
              </span>
              <span className="text-[11px] text-ink-soft">{formatPercent(item.share)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** "Контекст настроения": the activities named with the mood, now and planned, most frequent first. */
export const MoodContextCard = memo(function MoodContextCard({ mood }: { readonly mood: StatsMoodSummary }) {
  const { current, planned } = mood.topActivities;
  return (
    <StatsCard
      title="Контекст настроения"
      meta={mood.entries > 0 ? `${formatInteger(mood.entries)} отметок` : 'нет данных'}
      icon={<TagIcon />}
    >
      {current.length === 0 && planned.length === 0 ? (
        <CardPlaceholder minHeight={150} text="Активности появятся после отметок настроения." />
      ) : (
        <div className="grid gap-6 sm:grid-cols-2">
          <ActivityColumn title="Сейчас" items={current} color="var(--stats-teal)" />
          <ActivityColumn title="План" items={planned} color="var(--stats-blue)" />
        </div>
      )}
    </StatsCard>
  );
});
