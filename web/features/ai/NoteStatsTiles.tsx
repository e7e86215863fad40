import type { NoteDocument } from '../../core';
import { pluralRu } from '../records';
import { documentCharacterCount, documentWordCount, formatDuration, readingSeconds, sessionSeconds } from './noteStats';

export interface NoteStatsTilesProps {
  readonly document: NoteDocument | null;
  readonly sessionStartedAt: number;
  readonly now: number;
}

function Tile({ value, label }: { readonly value: string; readonly label: string }) {
  return (
    <div className="kov-details-tile">
      <span className="kov-details-tile-value">{value}</span>
      <span className="kov-details-tile-label">{label}</span>
    </div>
  );
}

/** Four tiles: words, characters, the writing session's length and the reading time. */
export function NoteStatsTiles({ document, sessionStartedAt, now }: NoteStatsTilesProps) {
  const words = document ? documentWordCount(document) : 0;
  const characters = document ? documentCharacterCount(document) : 0;
  return (
    <div className="grid grid-cols-2 gap-2">
      <Tile value={String(words)} label={pluralRu(words, 'слово', 'слова', 'слов')} />
      <Tile value={String(characters)} label={pluralRu(characters, 'символ', 'символа', 'символов')} />
      <Tile value={formatDuration(sessionSeconds(sessionStartedAt, now))} label="длина сессии" />
      <Tile value={formatDuration(readingSeconds(words))} label="время чтения" />
    </div>
  );
}
