import { UNTITLED_NOTE_TITLE } from '../../api';
import type { EntityLinkInput } from '../entities';
import type { Entity, EntityType } from '../records';
import type { SimilarNoteMatch } from './types';

/** What linking a note asks of the workspace's `addEntityLink`. */
export interface NoteEntityLinkInput {
  id: string;
  name: string;
  type: EntityType;
}

/** Ties an entity to the open note; returns the entity the note now holds, or null when nothing was linked. */
export type AddEntityLink = (input: EntityLinkInput) => Entity | null;

/**
 * The `note` entity for a similar note. A note without a title is linked as
 * "Без названия", so the link is never refused for a blank name.
 */
export function noteLinkInput(match: SimilarNoteMatch): NoteEntityLinkInput {
  return { id: match.noteId, name: match.title.trim() || UNTITLED_NOTE_TITLE, type: 'note' };
}
