import { createBlock, createDocument, validateDocumentShape, type NoteDocument } from '../../core';
import { normaliseEntities, normaliseMood, type Entity, type MoodEntry } from '../../lib/records';
import { isRecord } from '../transport/fetch-json';
import type { Note } from './wire';

/** The format marker of the note envelope. */
export const NOTE_ENVELOPE_FORMAT = 'kov.document';

/** The envelope version written by this client. */
export const NOTE_ENVELOPE_VERSION = 1;

/** The note envelope as stored in a note's `content`. */
export interface NoteEnvelope {
  format: typeof NOTE_ENVELOPE_FORMAT;
  version: number;
  document: NoteDocument;
  entities?: Entity[];
  mood?: MoodEntry;
}

/** A note as the workspace edits it. */
export interface ActiveNote {
  id: string;
  title: string;
  document: NoteDocument;
  entities: Entity[];
  mood?: MoodEntry | null;
  version?: number;
  updatedAt?: string;
  /** The day and time the note is about; absent for a new note until set. */
  entryDate?: string;
  isNew: boolean;
}

/**
 * The envelope text for a note: format, version and document, then the
 * de-duplicated entities and the normalised mood only when there are any.
 */
export function buildNoteContent(document: NoteDocument, entities: readonly Entity[] = [], mood?: unknown): string {
  const envelope: NoteEnvelope = { format: NOTE_ENVELOPE_FORMAT, version: NOTE_ENVELOPE_VERSION, document };
  const cleanEntities = normaliseEntities(entities);
  if (cleanEntities.length > 0) envelope.entities = cleanEntities;
  const cleanMood = normaliseMood(mood);
  if (cleanMood !== null) envelope.mood = cleanMood;
  return JSON.stringify(envelope, null, 2);
}

function parseContent(content: unknown): unknown {
  if (typeof content !== 'string') return undefined;
  try {
    return JSON.parse(content) as unknown;
  } catch {
    return undefined;
  }
}

function isEnvelope(value: unknown): value is Record<string, unknown> & { document: unknown } {
  return isRecord(value) && value.format === NOTE_ENVELOPE_FORMAT && 'document' in value;
}

function isBareDocument(value: unknown): boolean {
  return isRecord(value) && 'id' in value && 'blocks' in value && 'crossBlockAnnotations' in value;
}

/** Plain text as paragraphs: blank-line separated pieces, single line breaks made spaces. */
function plainTextDocument(text: string, id: string): NoteDocument {
  const pieces = text
    .replace(/\r\n/g, '\n')
    .split(/\n{2,}/)
    .filter((piece) => piece !== '');
  const blocks = pieces.map((piece) => createBlock('paragraph', [{ text: piece.replace(/\n/g, ' '), marks: [] }]));
  return createDocument(blocks.length > 0 ? blocks : undefined, id);
}

/**
 * The document held in stored content of any age: an envelope, a bare
 * document from before the envelope, or plain text. Stored documents are
 * validated (throwing `DocumentValidationError`) and take the note's id.
 */
export function readNoteDocument(content: unknown, noteId: string): NoteDocument {
  const parsed = parseContent(content);
  if (isEnvelope(parsed)) return { ...validateDocumentShape(parsed.document), id: noteId };
  if (isBareDocument(parsed)) return { ...validateDocumentShape(parsed), id: noteId };
  return plainTextDocument(typeof content === 'string' ? content : '', noteId);
}

/** The note's entities: its own member, else the envelope's list; de-duplicated. */
function readNoteEntities(note: Note, envelope: Record<string, unknown> | null): Entity[] {
  if (note.entities !== undefined && note.entities !== null) return normaliseEntities(Array.isArray(note.entities) ? note.entities : []);
  if (envelope !== null && Array.isArray(envelope.entities)) return normaliseEntities(envelope.entities as Entity[]);
  return [];
}

/** The note's mood: its own member when present (null meaning none), else the envelope's. */
function readNoteMood(note: Note, envelope: Record<string, unknown> | null): MoodEntry | null {
  if ('mood' in note) return normaliseMood(note.mood);
  return envelope !== null ? normaliseMood(envelope.mood) : null;
}

/** A stored note as the workspace edits it. */
export function noteFromWire(note: Note): ActiveNote {
  const parsed = parseContent(note.content);
  const envelope = isEnvelope(parsed) ? parsed : null;
  return {
    id: note.id,
    title: typeof note.title === 'string' ? note.title : '',
    document: readNoteDocument(note.content, note.id),
    entities: readNoteEntities(note, envelope),
    mood: readNoteMood(note, envelope),
    version: note.version,
    updatedAt: note.updatedAt,
    ...(typeof note.entryDate === 'string' ? { entryDate: note.entryDate } : {}),
    isNew: false,
  };
}
