import type { CSSProperties } from 'react';
import { cx } from '../../ui';
import { moodLevels, nearestMoodLevel } from '../records';
import { MoodGlyph } from './MoodGlyph';

export interface MoodSliderProps {
  readonly value: number;
  readonly onChange: (value: number) => void;
  readonly touchLayout?: boolean;
}

/**
 * The mood value 0-100: a native range ("Уровень настроения") laid over a
 * track filled to the value in the nearest level's accent, with five anchor
 * buttons (out of the Tab order) that set their level's value; on touch
 * layouts a round thumb with the glyph follows the value.
 */
export function MoodSlider({ value, onChange, touchLayout = false }: MoodSliderProps) {
  const nearest = nearestMoodLevel(value);
  return (
    <div className="kov-mood-slider" style={{ '--mood-accent': nearest.accent } as CSSProperties}>
      <div className="kov-mood-slider-track" aria-hidden="true">
        <div className="kov-mood-slider-fill" style={{ width: `${value}%`, opacity: touchLayout ? 1 : 0.85 }} />
      </div>
      <input
        type="range"
        min={0}
        max={100}
        step={1}
        value={value}
        aria-label="Уровень настроения"
        className="kov-mood-slider-input"
        onChange={(event) => onChange(Number(event.target.value))}
      />
      {moodLevels.map((level) => {
        const current = level.label === nearest.label;
        return (
          <button
            key={level.label}
            type="button"
            tabIndex={-1}
            aria-label={level.title}
            title={level.title}
            className={cx('kov-mood-slider-anchor', current && 'kov-mood-slider-anchor-current')}
            style={{ left: `${level.value}%`, ...(current ? { color: level.accent, borderColor: level.accent } : {}) }}
            onClick={() => onChange(level.value)}
          >
            <MoodGlyph label={level.label} size="sm" active={current} />
          </button>
        );
      })}
      {touchLayout && (
        <span className="kov-mood-slider-thumb" style={{ left: `${value}%`, color: nearest.accent, borderColor: nearest.accent }} aria-hidden="true">
          <MoodGlyph label={nearest.label} size={18} active />
        </span>
      )}
    </div>
  );
}
