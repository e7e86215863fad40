/** The fields of a user that can name them. */
export interface NamedUser {
  readonly displayName?: string | null;
  readonly name?: string | null;
  readonly email?: string | null;
}

/**
 * Up to two upper-cased initials for a user: from the display name, else the
 * name, else the e-mail (the first of them that is not blank), taking the first
 * character of each of its first two words; "?" when there is nothing to use.
 */
export function userInitials(user: NamedUser | null | undefined): string {
  const source = [user?.displayName, user?.name, user?.email]
    .map((value) => (typeof value === 'string' ? value.trim() : ''))
    .find((value) => value !== '');
  if (!source) return '?';
  return source
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => Array.from(word)[0]?.toUpperCase() ?? '')
    .join('');
}
