import type { Block, NoteDocument } from '../../core';

/** Words read per minute for the reading time. */
export const READING_WORDS_PER_MINUTE = 200;

/** The number of pieces of the text separated by whitespace, empty pieces not counted. */
export function countWords(text: string): number {
  let count = 0;
  for (const piece of text.split(/\s+/)) if (piece !== '') count += 1;
  return count;
}

function blockText(block: Block): string {
  return block.content.map((run) => run.text).join('');
}

/**
 * Words of the document's top-level blocks: each block's runs joined, then
 * split on whitespace, so a word whose letters carry different marks counts once.
 */
export function documentWordCount(document: NoteDocument): number {
  let count = 0;
  for (const block of document.blocks) count += countWords(blockText(block));
  return count;
}

/** The summed text length (UTF-16 code units) of the top-level blocks' runs. */
export function documentCharacterCount(document: NoteDocument): number {
  let count = 0;
  for (const block of document.blocks) for (const run of block.content) count += run.text.length;
  return count;
}

/** Seconds needed to read that many words: 0 for none, else at least 1, rounded up. */
export function readingSeconds(words: number): number {
  if (words <= 0) return 0;
  return Math.max(1, Math.ceil((words / READING_WORDS_PER_MINUTE) * 60));
}

/** Whole seconds from the session's start to now, never below 0. */
export function sessionSeconds(startedAt: number, now: number): number {
  return Math.max(0, Math.round((now - startedAt) / 1000));
}

/** "59 сек", "2 мин", "1 ч", "1 ч 1 мин": seconds below a minute, minutes rounded below an hour, then hours and the rest. */
export function formatDuration(seconds: number): string {
  if (seconds < 60) return `${seconds} сек`;
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes} мин`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} ч` : `${hours} ч ${rest} мин`;
}
