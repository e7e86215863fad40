import type { CSSProperties } from 'react';
import { DockButton, dockGlyphSize, type AttachEntityPickerProps, type DockMoodControlProps, type EditorChromeParts } from '../../editor-ui/chrome';
import { EntityPicker } from '../../features/entities';
import { MoodGlyph, MoodPicker } from '../../features/mood';
import { nearestMoodLevel } from '../../features/records';

/** The mood picker with its trigger drawn as a dock button: the current mood's glyph filled in its accent, else an empty glyph. */
function DockMoodControl({ binding, touchLayout, variant }: DockMoodControlProps) {
  return (
    <MoodPicker
      noteId={binding.noteId}
      mood={binding.mood}
      onSetMood={binding.onSetMood}
      touchLayout={touchLayout}
      renderTrigger={({ mood, label, onOpen }) => {
        const level = mood ? nearestMoodLevel(mood.value) : null;
        const style = level ? ({ '--kov-mood-accent': level.accent } as CSSProperties) : undefined;
        return (
          <DockButton label={label} variant={variant} className={level ? 'kov-dock-mood-active' : 'kov-dock-mood-empty'} style={style} onClick={onOpen}>
            <MoodGlyph key={level?.label ?? 'neutral'} label={level?.label ?? null} size={dockGlyphSize(variant)} active={level !== null} animated={level !== null} />
          </DockButton>
        );
      }}
    />
  );
}

/** The entity picker over the editor's entity binding. */
function BoundEntityPicker({ binding, touchLayout, onClose, onSubmit }: AttachEntityPickerProps) {
  return (
    <EntityPicker
      existingEntities={binding.existingEntities}
      currentNoteEntities={binding.currentNoteEntities}
      entityCategories={binding.entityCategories}
      entityNoteIds={binding.entityNoteIds}
      onRemoveEntity={binding.onRemoveEntity}
      touchLayout={touchLayout}
      onClose={onClose}
      onSubmit={onSubmit}
    />
  );
}

/** The mood and entity views the workspace's editor chrome hosts. */
export const workspaceChromeParts: EditorChromeParts = Object.freeze({ MoodControl: DockMoodControl, EntityPicker: BoundEntityPicker });
