import { IconSvg } from '../../../editor-ui/controls/IconSvg';

// Line icons of the statistics page, on the controls' 24-unit grid.

/** Pulse line: the period pulse. */
export function PulseIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <path d="M3 12h4l3-7 4 14 3-7h4" />
    </IconSvg>
  );
}

/** Rising line: words. */
export function LinesIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <path d="M4 19V5" />
      <path d="M4 19h16" />
      <path d="m7 15 4-4 3 3 5-6" />
    </IconSvg>
  );
}

/** A page: notes. */
export function DocumentIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5" />
      <path d="M9 13h6M9 17h4" />
    </IconSvg>
  );
}

/** A clock: hours. */
export function ClockIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 7v5l3 2" />
    </IconSvg>
  );
}

/** A grid of days: the calendar. */
export function GridIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <rect x="4" y="4" width="6" height="6" rx="1.5" />
      <rect x="14" y="4" width="6" height="6" rx="1.5" />
      <rect x="4" y="14" width="6" height="6" rx="1.5" />
      <rect x="14" y="14" width="6" height="6" rx="1.5" />
    </IconSvg>
  );
}

/** A cup: best days. */
export function TrophyIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <path d="M8 4h8v5a4 4 0 0 1-8 0z" />
      <path d="M8 6H5a3 3 0 0 0 3 4M16 6h3a3 3 0 0 1-3 4" />
      <path d="M12 13v4M8 20h8M10 17h4v3h-4z" />
    </IconSvg>
  );
}

/** Bars of a week: weekday rhythm. */
export function RhythmIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <path d="M5 20v-6M10 20V8M15 20v-9M20 20V4" />
    </IconSvg>
  );
}

/** A target: the focus day. */
export function FocusIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <circle cx="12" cy="12" r="8" />
      <circle cx="12" cy="12" r="3" />
    </IconSvg>
  );
}

/** Tags: mood context. */
export function TagIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <path d="M3 12V4h8l10 10-8 8z" />
      <circle cx="7.5" cy="7.5" r="1.5" />
    </IconSvg>
  );
}

/** Days ticked off: the days tile. */
export function CalendarIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <rect x="3" y="5" width="18" height="16" rx="2" />
      <path d="M3 10h18M8 3v4M16 3v4" />
    </IconSvg>
  );
}

/** Chevron pointing back. */
export function ChevronLeftIcon({ size = 16 }: { readonly size?: number }) {
  return (
    <IconSvg size={size}>
      <path d="m15 18-6-6 6-6" />
    </IconSvg>
  );
}
