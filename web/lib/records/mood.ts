/** The five mood levels, worst first. */
export type MoodLevel = 'awful' | 'bad' | 'ok' | 'good' | 'great';

/** One row of the mood scale: its anchor value and how it is shown. */
export interface MoodLevelInfo {
  label: MoodLevel;
  value: number;
  title: string;
  description: string;
  accent: string;
}

/** The mood scale, worst first. */
export const moodLevels: readonly MoodLevelInfo[] = [
  { label: 'awful', value: 0, title: 'Тяжело', description: 'Мало ресурса; лучше замедлиться.', accent: '#B65A6B' },
  { label: 'bad', value: 25, title: 'Неровно', description: 'Есть усталость или напряжение; день идёт шероховато.', accent: '#C98245' },
  { label: 'ok', value: 50, title: 'Ровно', description: 'Спокойная середина без сильных качелей.', accent: '#325B6F' },
  { label: 'good', value: 75, title: 'Светло', description: 'Есть ясность и тёплая энергия.', accent: '#2F8F83' },
  { label: 'great', value: 100, title: 'На подъёме', description: 'Много сил; хочется двигаться и делать.', accent: '#6F58B9' },
];

const LEVEL_LABELS = new Set<string>(moodLevels.map((level) => level.label));

/** Where an activity choice comes from. */
export type MoodActivitySource = 'preset' | 'custom';

/** Whether an activity is what the user does now or plans for today. */
export type MoodActivityKind = 'current' | 'planned';

/** One chosen activity of a mood entry; identity is source plus lower-cased label. */
export interface MoodActivityChoice {
  label: string;
  source: MoodActivitySource;
}

/** The mood of a note. */
export interface MoodEntry {
  value: number;
  label: MoodLevel;
  currentActivities: MoodActivityChoice[];
  currentNote?: string;
  plannedActivities: MoodActivityChoice[];
  plannedNote?: string;
  recordedAt: string;
}

/** One activity of the user's list on the storage service. */
export interface MoodActivity {
  label: string;
  source: MoodActivitySource;
  kind: MoodActivityKind;
  usageCount: number;
}

/** The stored label of a value. */
export function moodLabelForValue(value: number): MoodLevel {
  if (value <= 15) return 'awful';
  if (value <= 40) return 'bad';
  if (value <= 60) return 'ok';
  if (value <= 85) return 'good';
  return 'great';
}

/** The row whose anchor is nearest to the value (the earlier row on a tie): what the user sees. */
export function nearestMoodLevel(value: number): MoodLevelInfo {
  let best = moodLevels[0]!;
  for (const level of moodLevels) {
    if (Math.abs(level.value - value) < Math.abs(best.value - value)) best = level;
  }
  return best;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function optionalNote(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  return trimmed === '' ? undefined : trimmed;
}

/** Chosen activities read leniently: labels trimmed, blanks and repeats of an identity dropped. */
export function normaliseMoodActivities(value: unknown): MoodActivityChoice[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const result: MoodActivityChoice[] = [];
  for (const entry of value) {
    if (!isObject(entry) || typeof entry.label !== 'string') continue;
    const label = entry.label.trim();
    if (label === '') continue;
    const source: MoodActivitySource = entry.source === 'custom' ? 'custom' : 'preset';
    const identity = `${source}:${label.toLowerCase()}`;
    if (seen.has(identity)) continue;
    seen.add(identity);
    result.push({ label, source });
  }
  return result;
}

/** A mood read leniently, or null when it has no finite numeric value. */
export function normaliseMood(value: unknown): MoodEntry | null {
  if (!isObject(value) || typeof value.value !== 'number' || !Number.isFinite(value.value)) return null;
  const level = Math.min(100, Math.max(0, Math.round(value.value)));
  const mood: MoodEntry = {
    value: level,
    label: typeof value.label === 'string' && LEVEL_LABELS.has(value.label) ? (value.label as MoodLevel) : moodLabelForValue(level),
    currentActivities: normaliseMoodActivities(value.currentActivities),
    plannedActivities: normaliseMoodActivities(value.plannedActivities),
    recordedAt: typeof value.recordedAt === 'string' && value.recordedAt !== '' ? value.recordedAt : new Date().toISOString(),
  };
  const currentNote = optionalNote(value.currentNote);
  if (currentNote !== undefined) mood.currentNote = currentNote;
  const plannedNote = optionalNote(value.plannedNote);
  if (plannedNote !== undefined) mood.plannedNote = plannedNote;
  return mood;
}

/** One activity of the service's list read leniently, or null without a label. */
export function readMoodActivity(value: unknown): MoodActivity | null {
  if (typeof value === 'string') {
    const label = value.trim();
    return label === '' ? null : { label, source: 'custom', kind: 'current', usageCount: 0 };
  }
  if (!isObject(value) || typeof value.label !== 'string') return null;
  const label = value.label.trim();
  if (label === '') return null;
  const usageCount = typeof value.usageCount === 'number' && Number.isFinite(value.usageCount) ? value.usageCount : 0;
  return {
    label,
    source: value.source === 'preset' ? 'preset' : 'custom',
    kind: value.kind === 'planned' ? 'planned' : 'current',
    usageCount,
  };
}

function activityIdentity(activity: MoodActivity): string {
  return `${activity.kind}:${activity.label.toLocaleLowerCase('ru')}`;
}

/** The activity list from an answer that is a list or an object with an `activities` list; repeats of kind and label dropped. */
export function normaliseMoodActivityList(value: unknown): MoodActivity[] {
  const list = Array.isArray(value) ? value : isObject(value) && Array.isArray(value.activities) ? value.activities : [];
  const seen = new Set<string>();
  const result: MoodActivity[] = [];
  for (const entry of list) {
    const activity = readMoodActivity(entry);
    if (activity === null) continue;
    const identity = activityIdentity(activity);
    if (seen.has(identity)) continue;
    seen.add(identity);
    result.push(activity);
  }
  return result;
}

const russianBase = new Intl.Collator('ru', { sensitivity: 'base' });

/** The activity list as kept in the cache: de-duplicated, most used first, then by label. */
export function sortMoodActivities(activities: readonly MoodActivity[]): MoodActivity[] {
  return normaliseMoodActivityList(activities).sort((a, b) => b.usageCount - a.usageCount || russianBase.compare(a.label, b.label));
}

/**
 * The activity the service created: the answer's `activity` member or the
 * answer itself; when neither can be read, the posted label as a custom activity.
 */
export function readCreatedMoodActivity(answer: unknown, label: string, kind: MoodActivityKind): MoodActivity {
  const candidate = isObject(answer) && 'activity' in answer ? answer.activity : answer;
  return readMoodActivity(candidate) ?? { label: label.trim(), source: 'custom', kind, usageCount: 0 };
}
