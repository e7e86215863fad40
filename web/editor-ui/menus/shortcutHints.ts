/** True on Apple systems, where shortcuts are written with ⌘ and ⇧. */
export function isApplePlatform(nav: Pick<Navigator, 'platform' | 'userAgent'> | undefined = typeof navigator === 'undefined' ? undefined : navigator): boolean {
  if (nav === undefined) return false;
  return /Mac|iPhone|iPad|iPod/i.test(nav.platform || nav.userAgent);
}

/** A shortcut written the Apple way ("⌘⇧S") as the system writes it: unchanged on Apple systems, else "Ctrl+Shift+S". */
export function platformShortcut(hint: string, apple: boolean = isApplePlatform()): string {
  if (apple) return hint;
  const parts: string[] = [];
  let key = '';
  for (const symbol of hint) {
    if (symbol === '⌘') parts.push('Ctrl');
    else if (symbol === '⇧') parts.push('Shift');
    else if (symbol === '⌥') parts.push('Alt');
    else key += symbol;
  }
  return [...parts, key].join('+');
}
