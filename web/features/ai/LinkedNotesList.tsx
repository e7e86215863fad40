import { DetailsSection } from './DetailsSection';

export interface LinkedNotesListProps {
  /** Note id to title, in order. */
  readonly notes: ReadonlyMap<string, string>;
  readonly onNavigateToNote: (noteId: string) => void;
}

/** "Связанные заметки": one button per linked note that opens it; nothing when there are none. */
export function LinkedNotesList({ notes, onNavigateToNote }: LinkedNotesListProps) {
  if (notes.size === 0) return null;
  return (
    <DetailsSection title="Связанные заметки" count={notes.size}>
      <div className="kov-details-linked-list">
        {[...notes].map(([id, title]) => (
          <button
            key={id}
            type="button"
            className="kov-details-row"
            aria-label={`Открыть связанную заметку ${title}`}
            title={title}
            onClick={() => onNavigateToNote(id)}
          >
            <span aria-hidden="true" className="kov-details-badge">
              ↗
            </span>
            <span className="min-w-0 flex-1 truncate">{title}</span>
            <span aria-hidden="true" className="kov-details-chevron">
              ›
            </span>
          </button>
        ))}
      </div>
    </DetailsSection>
  );
}
