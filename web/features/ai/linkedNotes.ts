import type { Block, NoteDocument } from '../../core';
import { UNTITLED_NOTE_TITLE } from '../../api';
import type { Entity } from '../records';

/** The mark that links text to another note. */
const NOTE_LINK_MARK = 'noteLink';

/**
 * The notes this note points at, as an ordered map from id to title: first its
 * `note` entities, then the note links of the document's blocks in order
 * (children after their block). Each id once (first kept), never the note
 * itself; blank titles read "Без названия".
 */
export function collectLinkedNotes(document: NoteDocument | null, entities: readonly Entity[], currentNoteId: string | null): Map<string, string> {
  const linked = new Map<string, string>();
  const current = (currentNoteId ?? '').trim();
  const add = (rawId: unknown, rawTitle: unknown) => {
    const id = typeof rawId === 'string' ? rawId.trim() : '';
    if (id === '' || id === current || linked.has(id)) return;
    const title = typeof rawTitle === 'string' ? rawTitle.trim() : '';
    linked.set(id, title === '' ? UNTITLED_NOTE_TITLE : title);
  };
  for (const entity of entities) if (entity.type === 'note') add(entity.id, entity.name);
  const walk = (blocks: readonly Block[]) => {
    for (const block of blocks) {
      for (const run of block.content) {
        for (const mark of run.marks) {
          if (mark.type !== NOTE_LINK_MARK) continue;
          const title = typeof mark.attrs?.noteTitle === 'string' && mark.attrs.noteTitle.trim() !== '' ? mark.attrs.noteTitle : run.text;
          add(mark.attrs?.noteId, title);
        }
      }
      walk(block.children);
    }
  };
  walk(document?.blocks ?? []);
  return linked;
}

/** The ids of the note's entities of type `note`. */
export function linkedNoteEntityIds(entities: readonly Entity[]): string[] {
  return entities.filter((entity) => entity.type === 'note').map((entity) => entity.id);
}
