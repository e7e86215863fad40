import type { AuthProvider } from '../../api';
import { cx } from '../../ui';
import { ProviderIcon } from './ProviderIcon';
import { providerPresentation } from './providerPresentation';

export interface ProviderButtonProps {
  readonly provider: AuthProvider;
  readonly disabled?: boolean;
  readonly onSelect: (providerId: string) => void;
}

/**
 * One way to sign in: a full-width button with the provider's tile, its label
 * and caption, and an arrow that nudges right on hover. A click hands the
 * provider's id to `onSelect`.
 */
export function ProviderButton({ provider, disabled = false, onSelect }: ProviderButtonProps) {
  const { icon, label, caption } = providerPresentation(provider.id);
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={() => onSelect(provider.id)}
      data-provider-id={provider.id}
      className={cx(
        'kov-login-provider group flex min-h-[4.5rem] w-full items-center gap-3 rounded-[18px] border border-border-dim bg-paper/90 px-3.5 py-3 sm:gap-4 sm:px-4 text-left shadow-[var(--app-shadow-panel-soft)]',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent/45 focus-visible:ring-offset-2 focus-visible:ring-offset-paper',
        disabled && 'cursor-not-allowed opacity-55',
      )}
    >
      <ProviderIcon kind={icon} />
      <span className="flex min-w-0 flex-1 flex-col gap-0.5">
        <span className="text-[15px] font-bold leading-snug text-ink-strong [overflow-wrap:anywhere]">{label}</span>
        <span className="text-[13px] font-medium leading-snug text-ink-soft">{caption}</span>
      </span>
      <svg
        className="kov-login-provider-arrow shrink-0 text-accent"
        width="18"
        height="18"
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth="2"
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        focusable="false"
      >
        <path d="M5 12h14M13 6l6 6-6 6" />
      </svg>
    </button>
  );
}
