import type { CSSProperties } from 'react';
import { Button } from '../../editor-ui/controls';
import { nearestMoodLevel, normaliseMood } from '../records';
import type { MoodEntry } from '../records';
import { MoodGlyph } from './MoodGlyph';

export interface MoodButtonProps {
  readonly mood: MoodEntry | null;
  readonly onOpen: () => void;
  readonly disabled?: boolean;
}

/**
 * The name of the mood trigger: "Настроение: <title>" of the level nearest
 * the mood's value, else (no mood, or one whose value is not a number)
 * "Отметить настроение".
 */
export function moodButtonLabel(mood: MoodEntry | null): string {
  const shown = normaliseMood(mood);
  return shown ? `Настроение: ${nearestMoodLevel(shown.value).title}` : 'Отметить настроение';
}

/**
 * The editor's mood trigger: a ghost icon button named by `moodButtonLabel`;
 * with a mood it shows the level's filled, animated glyph in its accent on a
 * soft accent ground, without one the neutral glyph.
 */
export function MoodButton({ mood, onOpen, disabled = false }: MoodButtonProps) {
  const label = moodButtonLabel(mood);
  const shown = normaliseMood(mood);
  const level = shown ? nearestMoodLevel(shown.value) : null;
  const style: CSSProperties | undefined = level
    ? { color: level.accent, backgroundColor: `${level.accent}1a`, border: `1px solid ${level.accent}59` }
    : undefined;
  return (
    <Button variant="ghost" size="icon" aria-label={label} title={label} disabled={disabled} onClick={onOpen} style={style}>
      <MoodGlyph key={level?.label ?? 'neutral'} label={level?.label ?? null} size={18} active={level !== null} animated={level !== null} />
    </Button>
  );
}
