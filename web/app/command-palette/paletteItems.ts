/** A command the box runs by name. */
export type PaletteCommandId = 'newNote' | 'statistics' | 'export' | 'settings' | 'trash' | 'shortcuts' | 'searchList' | 'toggleList';

/** One row of the box: a note to open or a command to run. */
export type PaletteItem =
  | { readonly kind: 'note'; readonly id: string; readonly title: string }
  | { readonly kind: 'command'; readonly id: PaletteCommandId; readonly title: string };

/** The commands, in the order the box lists them. */
export const PALETTE_COMMANDS: readonly { readonly id: PaletteCommandId; readonly title: string }[] = [
  { id: 'newNote', title: 'Новая заметка' },
  { id: 'statistics', title: 'Статистика' },
  { id: 'export', title: 'Экспорт' },
  { id: 'settings', title: 'Настройки' },
  { id: 'trash', title: 'Корзина' },
  { id: 'searchList', title: 'Поиск в списке' },
  { id: 'toggleList', title: 'Показать или скрыть список' },
  { id: 'shortcuts', title: 'Сочетания клавиш' },
];

/** Text as the box compares it: lower case, ё as е, runs of spaces as one, trimmed. */
export function foldText(text: string): string {
  return text.toLowerCase().replaceAll('ё', 'е').replace(/\s+/g, ' ').trim();
}

/** Whether some word of `name` (or the whole of it) begins with the folded query. */
function nameMatches(name: string, folded: string): boolean {
  const key = foldText(name);
  return key.startsWith(folded) || key.split(' ').some((word) => word.startsWith(folded));
}

/**
 * The rows for a query: with no query, the recently opened notes then every
 * command; otherwise the notes whose title begins with it (as the server
 * found them, recently opened ones first) then the commands named by it.
 * A note is listed once.
 */
export function paletteItems(
  query: string,
  titled: readonly { id: string; title: string }[],
  recent: readonly { id: string; title: string }[],
): PaletteItem[] {
  const folded = foldText(query);
  const commands = PALETTE_COMMANDS.filter((command) => folded === '' || nameMatches(command.title, folded));
  const notes =
    folded === ''
      ? recent
      : [...recent.filter((note) => titled.some((found) => found.id === note.id)), ...titled];
  const seen = new Set<string>();
  const items: PaletteItem[] = [];
  for (const note of notes) {
    if (seen.has(note.id)) continue;
    seen.add(note.id);
    items.push({ kind: 'note', id: note.id, title: note.title || 'Без названия' });
  }
  for (const command of commands) items.push({ kind: 'command', ...command });
  return items;
}
