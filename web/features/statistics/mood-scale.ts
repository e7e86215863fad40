import { moodLevels, type MoodLevel } from '../../lib/records';

const NO_MOOD_COLOR = 'var(--color-surface-3)';

const LABEL_COLORS: Readonly<Record<MoodLevel, string>> = {
  awful: '#B65A6B',
  bad: '#C98245',
  ok: '#325B6F',
  good: '#2F8F83',
  great: '#6F58B9',
};

/** The value that stands for a label when a tone is chosen without a mood value. */
export const moodToneValues: Readonly<Record<MoodLevel, number>> = { awful: 8, bad: 30, ok: 50, good: 72, great: 92 };

/** The labels of the mood scale, worst first. */
export const moodScaleLabels: readonly MoodLevel[] = moodLevels.map((level) => level.label);

/** The level's title, or "Без отметок" without a label. */
export function moodTitle(label: MoodLevel | null | undefined): string {
  return moodLevels.find((level) => level.label === label)?.title ?? 'Без отметок';
}

/** The level's colour; the third surface colour without a label. */
export function moodLabelColor(label: MoodLevel | null | undefined): string {
  return label ? LABEL_COLORS[label] : NO_MOOD_COLOR;
}

/** The colour of a mood value by the thresholds of the stored label (15, 40, 60, 85); no value gives the surface colour. */
export function moodValueColor(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return NO_MOOD_COLOR;
  if (value <= 15) return LABEL_COLORS.awful;
  if (value <= 40) return LABEL_COLORS.bad;
  if (value <= 60) return LABEL_COLORS.ok;
  if (value <= 85) return LABEL_COLORS.good;
  return LABEL_COLORS.great;
}
