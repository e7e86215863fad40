import type { MoodActivity, MoodActivityChoice, MoodActivityKind } from '../records';

/** Presets of the step "Сейчас", in order. */
export const currentActivityPresets: readonly string[] = [
  'Работа',
  'Учёба',
  'Спорт',
  'Чтение',
  'Прогулка',
  'Отдых',
  'Семья',
  'Встреча',
  'Рутина',
  'Творчество',
  'Дорога',
  'Ничего',
];

/** Presets of the step "Сегодня", in order. */
export const plannedActivityPresets: readonly string[] = [
  'Глубокая работа',
  'Звонки',
  'Спорт',
  'Прогулка',
  'Книга',
  'Учёба',
  'Семья',
  'Проект',
  'Отдых',
  'Медитация',
  'Дом',
  'Свидание',
];

const russianBase = new Intl.Collator('ru', { sensitivity: 'base' });
const lower = (label: string) => label.toLocaleLowerCase('ru');

/**
 * The activities offered in a step: the presets (with the usage of a stored
 * activity of the same label) then the stored activities of that kind, each
 * lower-cased label once (a preset wins), most used first, then by label.
 */
export function moodActivityOptions(kind: MoodActivityKind, presets: readonly string[], stored: readonly MoodActivity[]): MoodActivityChoice[] {
  const ofKind = stored.filter((activity) => activity.kind === kind);
  const usageByLabel = new Map<string, number>();
  for (const activity of ofKind) if (!usageByLabel.has(lower(activity.label))) usageByLabel.set(lower(activity.label), activity.usageCount);
  const candidates = [
    ...presets.map((label) => ({ label: label.trim(), source: 'preset' as const, usageCount: usageByLabel.get(lower(label.trim())) ?? 0 })),
    ...ofKind.map((activity) => ({ label: activity.label.trim(), source: activity.source, usageCount: activity.usageCount })),
  ];
  const seen = new Set<string>();
  const options = candidates.filter((candidate) => {
    const key = lower(candidate.label);
    if (candidate.label === '' || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  return options
    .sort((a, b) => b.usageCount - a.usageCount || russianBase.compare(a.label, b.label))
    .map(({ label, source }) => ({ label, source }));
}

/** The identity of a chosen activity: its source and lower-cased label. */
export function activityIdentity(choice: MoodActivityChoice): string {
  return `${choice.source}:${choice.label.toLowerCase()}`;
}

/** The list with the choice removed when one of its identity is there, else appended. */
export function toggleActivity(list: readonly MoodActivityChoice[], choice: MoodActivityChoice): MoodActivityChoice[] {
  const identity = activityIdentity(choice);
  return list.some((item) => activityIdentity(item) === identity)
    ? list.filter((item) => activityIdentity(item) !== identity)
    : [...list, choice];
}
