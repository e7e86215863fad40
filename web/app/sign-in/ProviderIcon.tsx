import type { ReactNode } from 'react';
import type { ProviderIconKind } from './providerPresentation';

const TILE_CLASSES: Record<ProviderIconKind, string> = {
  apple: 'bg-[#1d1d1f] text-white',
  google: 'bg-white ring-1 ring-inset ring-[#8b735526]',
  yandex: 'bg-[#fff6d6] ring-1 ring-inset ring-[#f2d36b66]',
  github: 'bg-[#2f3337] text-white',
  other: 'bg-[#e3f1e9] text-[#2f7a5b] ring-1 ring-inset ring-[#2f8f8326]',
};

const GLYPHS: Record<ProviderIconKind, ReactNode> = {
  apple: (
    <g fill="currentColor">
      <path d="M12 7.7c-1.1-.8-2.2-1.1-3.3-1C6.4 6.9 5 8.8 5 11.4c0 3.5 2.3 7.6 4.3 7.6.9 0 1.5-.5 2.7-.5s1.8.5 2.7.5c2 0 4.3-4.1 4.3-7.6 0-2.6-1.4-4.5-3.7-4.7-1.1-.1-2.2.2-3.3 1z" />
      <path d="M12.3 6.5c0-1.7 1.1-3.1 2.8-3.5 0 1.7-1.1 3.1-2.8 3.5z" />
    </g>
  ),
  google: (
    <g fill="none" strokeWidth="3.1">
      <path d="M16.6 8.1A6 6 0 0 0 6.6 9.5" stroke="#ea4335" />
      <path d="M6.6 9.5a6 6 0 0 0 0 5" stroke="#fbbc05" />
      <path d="M6.6 14.5a6 6 0 0 0 9.3 2.1" stroke="#34a853" />
      <path d="M15.9 16.6A6 6 0 0 0 18 12h-5.6" stroke="#4285f4" />
    </g>
  ),
  yandex: (
    <g>
      <circle cx="12" cy="12" r="9.5" fill="#ffcc00" />
      <path
        transform="translate(-3.3 -3.3) scale(1.275)"
        d="M13.8 7.2h-1.6c-2 0-3.3 1.1-3.3 2.9 0 1.4.7 2.3 1.9 2.8L8.6 16.8h1.8l2-3.6h1v3.6h1.6V7.2zm-1.4 4.7h-.4c-1.1 0-1.7-.6-1.7-1.7 0-1.2.7-1.7 1.7-1.7h.4z"
        fill="#fc3f1d"
      />
    </g>
  ),
  github: (
    <path
      fill="currentColor"
      d="M12 4.2a7.8 7.8 0 0 0-2.5 15.2c.4.1.5-.2.5-.4v-1.4c-2.2.5-2.6-1-2.6-1-.4-.9-.9-1.2-.9-1.2-.7-.5.1-.5.1-.5.8.1 1.2.8 1.2.8.7 1.2 1.9.9 2.3.7.1-.5.3-.9.5-1.1-1.7-.2-3.6-.9-3.6-3.9 0-.9.3-1.6.8-2.1-.1-.2-.4-1 .1-2.1 0 0 .7-.2 2.2.8a7.4 7.4 0 0 1 4 0c1.5-1 2.2-.8 2.2-.8.4 1.1.2 1.9.1 2.1.5.6.8 1.3.8 2.1 0 3-1.8 3.7-3.6 3.9.3.3.5.8.5 1.5V19c0 .2.1.5.5.4A7.8 7.8 0 0 0 12 4.2z"
    />
  ),
  other: (
    <g fill="none" stroke="currentColor" strokeWidth="1.9" strokeLinecap="round" strokeLinejoin="round">
      <circle cx="8" cy="16" r="4" />
      <path d="m10.9 13.1 8.6-8.6M16.5 7.5l2.8 2.8M13.9 10.1l2.3 2.3" />
    </g>
  ),
};

/** The small tile with a provider's logo in its usual colours (a key for providers without one). */
export function ProviderIcon({ kind }: { readonly kind: ProviderIconKind }) {
  return (
    <span
      className={`flex h-11 w-11 shrink-0 items-center justify-center rounded-[14px] shadow-[var(--app-shadow-chip)] ${TILE_CLASSES[kind]}`}
      aria-hidden="true"
    >
      <svg width="24" height="24" viewBox="0 0 24 24" focusable="false">
        {GLYPHS[kind]}
      </svg>
    </span>
  );
}
