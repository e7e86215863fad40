import type { SaveTrouble } from '../workspace/openNote';

/** Said while the open note's words wait for a server that does not answer. */
export const OFFLINE_SAVE_TEXT = 'Нет связи с сервером — сохраним, когда появится';

/** What the header says about the open note's words, or null when there is nothing to say (a blank new note). */
export function saveStatusLine(facts: { readonly dirty: boolean; readonly saving: boolean; readonly trouble: SaveTrouble | null; readonly everSaved: boolean }): string | null {
  if (facts.trouble?.kind === 'offline') return OFFLINE_SAVE_TEXT;
  if (facts.trouble?.kind === 'refused') return `Не сохранено: ${facts.trouble.message}`;
  if (facts.saving || facts.dirty) return 'Сохраняем…';
  return facts.everSaved ? 'Сохранено' : null;
}
