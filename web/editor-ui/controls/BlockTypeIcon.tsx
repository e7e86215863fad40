import type { ReactNode } from 'react';
import { IconSvg, LetterGlyph, initialOf } from './IconSvg';

const CALLOUT_GLYPHS: Readonly<Record<string, ReactNode>> = {
  info: <path d="M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM12 11v5M12 8h.01" />,
  warning: <path d="M10.3 3.9 2.4 18a2 2 0 0 0 1.7 3h15.8a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0zM12 9v4M12 17h.01" />,
  error: <path d="M7.9 2h8.2L22 7.9v8.2L16.1 22H7.9L2 16.1V7.9zM15 9l-6 6M9 9l6 6" />,
  tip: <path d="M9 18h6M10 22h4M12 2a7 7 0 0 0-4 12.7c.6.5 1 1.3 1 2.3h6c0-1 .4-1.8 1-2.3A7 7 0 0 0 12 2z" />,
  note: <path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8zM14 2v6h6M8 13h8M8 17h5" />,
};

const BLOCK_GLYPHS: Readonly<Record<string, ReactNode>> = {
  paragraph: <path d="M13 4v16M17 4v16M19 4H9.5a4.5 4.5 0 0 0 0 9H13" />,
  blockquote: <path d="M6 18c2-1 3-3 3-6V7H5v5h4M15 18c2-1 3-3 3-6V7h-4v5h4" />,
  code: <path d="M4 5h16v14H4zM10 10l-2 2 2 2M14 10l2 2-2 2" />,
  'list-item': <path d="M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01" />,
  'horizontal-rule': <path d="M3 12h18M7 7h10M7 17h10" />,
  'todo-item': <path d="M5 4h14a1 1 0 0 1 1 1v14a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1zM8.5 12l2.5 2.5 4.5-5" />,
};

export interface BlockTypeIconProps {
  readonly type: string;
  readonly attrs?: Readonly<Record<string, unknown>>;
  readonly size?: number;
}

// The level digits drawn as strokes, so the glyph adds no text to the row it sits in.
const LEVEL_DIGITS: Readonly<Record<number, string>> = {
  1: 'M16.5 11.5 18.5 10v8',
  2: 'M16 11.5a2 2 0 1 1 3.4 1.4L16 18h4',
  3: 'M16 10h4l-2.4 3a2.3 2.3 0 1 1-1.7 3.8',
};

function HeadingGlyph({ level, size }: { readonly level: number; readonly size: number }) {
  const digit = LEVEL_DIGITS[level];
  return (
    <IconSvg size={size}>
      <path d="M4 6v12M12 6v12M4 12h8" />
      {digit ? (
        <path d={digit} />
      ) : (
        <text x="18" y="17.5" fill="currentColor" stroke="none" fontSize={10} fontWeight={700} fontFamily="inherit" textAnchor="middle">
          {level}
        </text>
      )}
    </IconSvg>
  );
}

/**
 * The glyph of a block type: callouts by their variant (unknown variants are
 * "info"), headings as H with their level, the common types by drawings of
 * their own, and any other type by its initial.
 */
export function BlockTypeIcon({ type, attrs, size = 16 }: BlockTypeIconProps) {
  if (type === 'callout') {
    const variant = typeof attrs?.variant === 'string' ? attrs.variant : 'info';
    const glyph = Object.hasOwn(CALLOUT_GLYPHS, variant) ? CALLOUT_GLYPHS[variant] : CALLOUT_GLYPHS.info;
    return <IconSvg size={size}>{glyph}</IconSvg>;
  }
  if (type === 'heading') {
    const level = typeof attrs?.level === 'number' ? attrs.level : 1;
    return <HeadingGlyph level={level} size={size} />;
  }
  const glyph = Object.hasOwn(BLOCK_GLYPHS, type) ? BLOCK_GLYPHS[type] : undefined;
  if (glyph) return <IconSvg size={size}>{glyph}</IconSvg>;
  return <LetterGlyph text={initialOf(type)} size={size} />;
}
