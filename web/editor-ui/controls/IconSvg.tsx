import type { ReactNode } from 'react';

/** The frame of every control icon: a 24-unit grid in the current text colour, hidden from assistive technology. */
export function IconSvg({ size, children }: { readonly size: number; readonly children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

/** Up to two characters drawn as a glyph, for names that have no drawing of their own. */
export function LetterGlyph({ text, size }: { readonly text: string; readonly size: number }) {
  const letters = Array.from(text).slice(0, 2).join('');
  return (
    <IconSvg size={size}>
      <text
        x="12"
        y="12.5"
        fill="currentColor"
        stroke="none"
        fontSize={letters.length > 1 ? 11 : 14}
        fontWeight={700}
        fontFamily="inherit"
        textAnchor="middle"
        dominantBaseline="middle"
      >
        {letters}
      </text>
    </IconSvg>
  );
}

/** The first character of a name, upper-cased; "?" for an empty name. */
export function initialOf(name: string): string {
  const first = Array.from(name)[0];
  return first ? first.toUpperCase() : '?';
}
