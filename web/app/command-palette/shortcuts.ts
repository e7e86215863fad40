/** The app-wide keyboard shortcuts. */
export type ShortcutId = 'palette' | 'newNote' | 'searchList' | 'toggleList' | 'shortcuts';

/** One key chord: the command key (Ctrl, or ⌘ on macOS) with these modifiers and this key. */
interface Chord {
  readonly key: string;
  readonly shift?: boolean;
  readonly alt?: boolean;
  /** The key as it is shown. */
  readonly label: string;
}

/** Each shortcut's chords (the first one is shown) and what it is called in the list of shortcuts. */
export const SHORTCUTS: readonly { readonly id: ShortcutId; readonly title: string; readonly chords: readonly Chord[] }[] = [
  { id: 'palette', title: 'Перейти к заметке и команды', chords: [{ key: 'k', label: 'K' }, { key: 'p', label: 'P' }] },
  { id: 'newNote', title: 'Новая заметка', chords: [{ key: 'n', alt: true, label: 'N' }] },
  { id: 'searchList', title: 'Поиск в списке', chords: [{ key: 'f', shift: true, label: 'F' }] },
  { id: 'toggleList', title: 'Показать или скрыть список', chords: [{ key: '\\', label: '\\' }] },
  { id: 'shortcuts', title: 'Сочетания клавиш', chords: [{ key: '/', label: '/' }] },
];

/** Whether the platform's command key is ⌘ (macOS and iOS), from the navigator's platform or user agent. */
export function usesCommandKey(platform: string): boolean {
  return /Mac|iPhone|iPad|iPod/i.test(platform);
}

/** The first chord of a shortcut as the platform writes it: "Ctrl+Alt+N" on Linux and Windows, "⌥⌘N" on macOS. */
export function shortcutLabel(id: ShortcutId, mac: boolean): string {
  const chord = SHORTCUTS.find((shortcut) => shortcut.id === id)!.chords[0]!;
  if (mac) return `${chord.alt ? '⌥' : ''}${chord.shift ? '⇧' : ''}⌘${chord.label}`;
  return ['Ctrl', chord.alt ? 'Alt' : null, chord.shift ? 'Shift' : null, chord.label].filter(Boolean).join('+');
}

/**
 * The shortcut a key press stands for, or null. The key is read from the
 * physical key where the layout gives another letter (a Russian layout's "л"
 * is K), so shortcuts work whatever layout is on.
 */
export function shortcutOf(event: Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>, mac: boolean): ShortcutId | null {
  const command = mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (!command) return null;
  const physical = codeKey(event.code);
  for (const shortcut of SHORTCUTS) {
    for (const chord of shortcut.chords) {
      if (Boolean(chord.alt) !== event.altKey || Boolean(chord.shift) !== event.shiftKey) continue;
      if (event.key.toLowerCase() === chord.key || physical === chord.key) return shortcut.id;
    }
  }
  return null;
}

function codeKey(code: string): string | null {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
  if (code === 'Backslash') return '\\';
  if (code === 'Slash') return '/';
  return null;
}
