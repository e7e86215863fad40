import type { ReactNode } from 'react';
import { IconSvg, LetterGlyph, initialOf } from './IconSvg';

const MARK_GLYPHS: Readonly<Record<string, ReactNode>> = {
  bold: <path d="M7 5h6a3.5 3.5 0 0 1 0 7H7zM7 12h7a3.5 3.5 0 0 1 0 7H7z" strokeWidth={2.4} />,
  italic: <path d="M14 5h5M5 19h5M15 5 9 19" />,
  underline: <path d="M7 4v6a5 5 0 0 0 10 0V4M5 20h14" />,
  strikethrough: (
    <path d="M16.5 7C15.8 5.3 14.1 4 12 4 9.2 4 7.5 5.6 7.5 7.6c0 1.5.8 2.5 2.5 3.1M4 12h16M8 17c.8 1.8 2.3 3 4.3 3 2.8 0 4.5-1.6 4.5-3.7 0-.8-.2-1.4-.6-1.9" />
  ),
  code: <path d="m8 7-5 5 5 5M16 7l5 5-5 5" />,
};

export interface MarkIconProps {
  readonly mark: string;
  readonly size?: number;
}

/** The glyph of a text mark; a mark without a drawing shows its initial. */
export function MarkIcon({ mark, size = 16 }: MarkIconProps) {
  const glyph = Object.hasOwn(MARK_GLYPHS, mark) ? MARK_GLYPHS[mark] : undefined;
  if (glyph) return <IconSvg size={size}>{glyph}</IconSvg>;
  return <LetterGlyph text={initialOf(mark)} size={size} />;
}
