import type { Entity, EntityCategory, EntityLinkInput, MoodEntry } from '../../lib/records';

/** What the editor needs to tie entities to the open note. */
export interface EditorEntityBinding {
  readonly existingEntities: readonly Entity[];
  readonly currentNoteEntities: readonly Entity[];
  readonly entityCategories: readonly EntityCategory[];
  readonly entityNoteIds: ReadonlyMap<string, readonly string[]>;
  /** Ties the entity to the note; true when it was added. */
  onAddEntity(input: EntityLinkInput): boolean;
  onRemoveEntity(entityId: string): void;
}

/** What the editor needs for the open note's mood. */
export interface EditorMoodBinding {
  readonly noteId: string;
  readonly mood: MoodEntry | null;
  onSetMood(mood: MoodEntry | null): void;
}

/** The two looks of the dock's controls: in the note's surface or in the floating dock. */
export type DockVariant = 'floating' | 'surface';
