import { UNTITLED_NOTE_TITLE } from '../../api';
import { DetailsSection } from './DetailsSection';
import { similarityPercent } from './similarityPercent';
import type { SimilarNoteMatch } from './types';

export interface RelatedNotesListProps {
  readonly matches: readonly SimilarNoteMatch[];
  readonly onNavigateToNote: (noteId: string) => void;
  readonly onLink: (match: SimilarNoteMatch) => void;
}

/** "Похожие заметки": each match with its similarity and preview, a button to open it and one to link it. */
export function RelatedNotesList({ matches, onNavigateToNote, onLink }: RelatedNotesListProps) {
  if (matches.length === 0) return null;
  return (
    <DetailsSection title="Похожие заметки" count={matches.length}>
      <ul className="flex flex-col gap-2">
        {matches.map((match) => {
          const title = match.title.trim() || UNTITLED_NOTE_TITLE;
          const preview = match.preview?.trim() ?? '';
          return (
            <li key={match.noteId} className="kov-details-card flex items-start gap-3">
              <div className="min-w-0 flex-1">
                <div className="flex items-center gap-2">
                  <span className="min-w-0 truncate font-semibold text-ink-strong">{title}</span>
                  <span className="kov-details-count">{similarityPercent(match.similarity)}</span>
                </div>
                {preview !== '' && <p className="kov-details-preview">{preview}</p>}
              </div>
              <div className="flex shrink-0 gap-1">
                <button
                  type="button"
                  className="kov-details-icon-button"
                  aria-label={`Открыть заметку ${title}`}
                  title="Открыть заметку"
                  onClick={() => onNavigateToNote(match.noteId)}
                >
                  ↗
                </button>
                <button
                  type="button"
                  className="kov-details-icon-button"
                  aria-label={`Связать с заметкой ${title}`}
                  title="Связать"
                  onClick={() => onLink(match)}
                >
                  +
                </button>
              </div>
            </li>
          );
        })}
      </ul>
    </DetailsSection>
  );
}
