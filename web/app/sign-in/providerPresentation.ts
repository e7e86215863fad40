/** Which icon tile a provider gets. */
export type ProviderIconKind = 'apple' | 'google' | 'yandex' | 'github' | 'other';

/** How a sign-in provider is shown. */
export interface ProviderPresentation {
  readonly icon: ProviderIconKind;
  readonly label: string;
  readonly caption: string;
}

const KNOWN: Readonly<Record<Exclude<ProviderIconKind, 'other'>, ProviderPresentation>> = {
  apple: { icon: 'apple', label: 'Продолжить с Apple', caption: 'Apple ID или приватная почта' },
  google: { icon: 'google', label: 'Продолжить с Google', caption: 'Личный аккаунт или рабочая почта' },
  yandex: { icon: 'yandex', label: 'Продолжить с Yandex ID', caption: 'Удобно для облачных сценариев' },
  github: { icon: 'github', label: 'Продолжить с GitHub', caption: 'Для рабочих и личных проектов' },
};

/**
 * A readable name made from a provider id: its parts between runs of "-", "_"
 * or whitespace, each with its first letter upper-cased, joined by single
 * spaces; "провайдером" when no part remains.
 */
export function providerDisplayName(id: string): string {
  const parts = id
    .trim()
    .split(/[-_\s]+/)
    .filter((part) => part !== '');
  if (parts.length === 0) return 'провайдером';
  return parts.map((part) => part.charAt(0).toUpperCase() + part.slice(1)).join(' ');
}

/** The presentation of a provider, looked up by its id trimmed and lower-cased; unknown ids get a generic one. */
export function providerPresentation(id: string): ProviderPresentation {
  const key = id.trim().toLowerCase();
  if (Object.hasOwn(KNOWN, key)) return KNOWN[key as keyof typeof KNOWN];
  return { icon: 'other', label: `Продолжить с ${providerDisplayName(id)}`, caption: 'Без нового пароля' };
}
