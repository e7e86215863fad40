import { useQuery } from '@tanstack/react-query';
import { backlinksQuery, UNTITLED_NOTE_TITLE } from '../../api';
import { DetailsSection } from './DetailsSection';

export interface BacklinksListProps {
  /** The saved note whose backlinks to show; null for a draft, which nothing links to yet. */
  readonly noteId: string | null;
  readonly onNavigateToNote: (noteId: string) => void;
}

/** "Ссылки на эту заметку": the notes that link to this one, each opening it; nothing while there are none. */
export function BacklinksList({ noteId, onNavigateToNote }: BacklinksListProps) {
  const query = useQuery({ ...backlinksQuery(noteId ?? ''), enabled: noteId !== null });
  const notes = query.data ?? [];
  if (noteId === null || notes.length === 0) return null;
  return (
    <DetailsSection title="Ссылки на эту заметку" count={notes.length}>
      <div className="kov-details-linked-list">
        {notes.map((note) => {
          const title = note.title.trim() === '' ? UNTITLED_NOTE_TITLE : note.title;
          return (
            <button
              key={note.id}
              type="button"
              className="kov-details-row"
              aria-label={`Открыть заметку со ссылкой ${title}`}
              title={title}
              onClick={() => onNavigateToNote(note.id)}
            >
              <span aria-hidden="true" className="kov-details-badge">
                ↙
              </span>
              <span className="min-w-0 flex-1 truncate">{title}</span>
              <span aria-hidden="true" className="kov-details-chevron">
                ›
              </span>
            </button>
          );
        })}
      </div>
    </DetailsSection>
  );
}
