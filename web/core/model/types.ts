// The note document and the positions that address it. These are plain JSON
// values: the in-memory form and the stored form have the same shape.

/** Attribute object of a block, mark or annotation; a key set to undefined is absent from the JSON text. */
export type Attrs = Record<string, unknown>;

/** An inline mark; `attrs` is present only when the mark has attributes. */
export interface Mark {
  type: string;
  attrs?: Attrs;
}

/** A stretch of a block's text carrying one ordered list of marks. */
export interface TextRun {
  text: string;
  marks: Mark[];
}

/** A position: a block id and an offset in UTF-16 code units of that block's text. */
export interface DocPosition {
  blockId: string;
  offset: number;
}

/** Two positions; anchor and head need not be in document order. */
export interface DocRange {
  anchor: DocPosition;
  head: DocPosition;
}

/** A range annotation laid over the text (highlight, comment, entity link ...). */
export interface Annotation {
  id: string;
  type: string;
  attrs: Attrs;
  range: DocRange;
}

/** One block of the document tree. `content` is never empty after an edit. */
export interface Block {
  id: string;
  type: string;
  attrs: Attrs;
  content: TextRun[];
  children: Block[];
  annotations: Annotation[];
}

/** A note's body: top-level blocks plus the annotations that span blocks. */
export interface NoteDocument {
  id: string;
  version: number;
  blocks: Block[];
  crossBlockAnnotations: Annotation[];
}

/** The editor's selection; `isCollapsed` is set by whoever builds it. */
export interface EditorSelection {
  anchor: DocPosition;
  head: DocPosition;
  isCollapsed: boolean;
}
