import { useId } from 'react';
import { cx } from '../../ui';
import type { MoodLevel } from '../records';

/** Glyph sizes: small 16 px, medium 24 px, large 56 px, or pixels. */
export type MoodGlyphSize = 'sm' | 'md' | 'lg' | number;

const SIZE_PIXELS: Record<Exclude<MoodGlyphSize, number>, number> = { sm: 16, md: 24, lg: 56 };

export interface MoodGlyphProps {
  /** The level drawn; without one, the neutral circle. */
  readonly label?: MoodLevel | null;
  readonly size?: MoodGlyphSize;
  /** Draws the filled variant. */
  readonly active?: boolean;
  /** Plays the level's one-off entry movement. */
  readonly animated?: boolean;
  readonly className?: string;
  /** When given the drawing is an image with this title; otherwise assistive technology skips it. */
  readonly title?: string;
}

function fill(active: boolean, opacity: number) {
  return active ? { fill: 'currentColor', fillOpacity: opacity } : { fill: 'none' };
}

function GlyphShape({ label, active }: { label: MoodLevel | null; active: boolean }) {
  switch (label) {
    case 'awful':
      return (
        <g className="kov-mood-glyph-core">
          <path d="M16 4.5C16 4.5 7.5 14 7.5 19.5a8.5 8.5 0 0 0 17 0C24.5 14 16 4.5 16 4.5Z" {...fill(active, 0.16)} />
          <path d="M11.8 20.5c.4 2.3 2 3.7 4.2 4" fill="none" />
        </g>
      );
    case 'bad':
      return (
        <g className="kov-mood-glyph-core">
          <path d="M6 11.5c2.5-2.6 5-2.6 7.5 0s5 2.6 7.5 0 4.2-2.2 5.5-1" fill="none" />
          <path
            d="M6 18.5c2.5-2.6 5-2.6 7.5 0s5 2.6 7.5 0 4.2-2.2 5.5-1"
            fill="none"
            strokeWidth={active ? 2.6 : 2}
            strokeOpacity={active ? 1 : 0.8}
          />
          <circle cx="16" cy="25.5" r={active ? 1.9 : 1.4} fill="currentColor" stroke="none" fillOpacity={active ? 1 : 0.8} />
        </g>
      );
    case 'ok':
      return (
        <g className="kov-mood-glyph-core">
          <circle cx="16" cy="16" r="10.5" {...fill(active, 0.11)} />
          <path d="M11 16h10" fill="none" />
        </g>
      );
    case 'good':
      return (
        <g className="kov-mood-glyph-core">
          <path d="M16 27.5V14" fill="none" />
          <path d="M16 19.5c-5.2 0-8.5-3-8.5-7.5 4.8 0 8.5 2.6 8.5 7.5Z" {...fill(active, 0.16)} />
          <path d="M16 14.5c0-5.2 3.2-9 9-9 0 5.4-3.6 9-9 9Z" {...fill(active, 0.22)} />
        </g>
      );
    case 'great':
      return (
        <>
          <g className="kov-mood-glyph-core">
            <path d="M15 5.5 17.6 13l7.4 2.5-7.4 2.6L15 25.5l-2.6-7.4L5 15.5l7.4-2.5Z" {...fill(active, 0.18)} />
          </g>
          <path className="kov-mood-glyph-spark" d="M25.5 4v4M23.5 6h4" fill="none" strokeWidth={1.6} />
          <path className="kov-mood-glyph-spark" d="M25 23.5v3M23.5 25h3" fill="none" strokeWidth={1.4} />
        </>
      );
    default:
      return (
        <g className="kov-mood-glyph-core">
          <circle cx="16" cy="16" r="10.5" {...fill(active, 0.12)} />
          <path d="M11.5 16h9" fill="none" strokeOpacity={0.4} />
        </g>
      );
  }
}

/**
 * The drawn mood symbol on a 32-unit grid, stroked in the current text colour.
 * Carries `kov-mood-glyph`, `kov-mood-glyph-<level>` (or `-neutral`), `-active`
 * when filled and `kov-mood-glyph-animate-<level>` when animated with a level.
 * With `title` it is an image of that name; otherwise it is hidden from
 * assistive technology.
 */
export function MoodGlyph({ label = null, size = 'md', active = false, animated = false, className, title }: MoodGlyphProps) {
  const titleId = useId();
  const pixels = typeof size === 'number' ? size : SIZE_PIXELS[size];
  const level = label ?? null;
  return (
    <svg
      width={pixels}
      height={pixels}
      viewBox="0 0 32 32"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={cx(
        'kov-mood-glyph',
        `kov-mood-glyph-${level ?? 'neutral'}`,
        active && 'kov-mood-glyph-active',
        animated && level !== null && `kov-mood-glyph-animate-${level}`,
        className,
      )}
      {...(title !== undefined ? { role: 'img', 'aria-labelledby': titleId } : { 'aria-hidden': true, focusable: false })}
    >
      {title !== undefined && <title id={titleId}>{title}</title>}
      <GlyphShape label={level} active={active} />
    </svg>
  );
}
