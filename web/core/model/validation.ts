import type { Annotation, Block, DocPosition, Mark, NoteDocument, TextRun } from './types';

/** The first structural problem of stored JSON; `path` names the offending value. */
export class DocumentValidationError extends Error {
  readonly path: string;

  constructor(path: string, problem: string) {
    super(`Invalid document at ${path}: ${problem}`);
    this.name = 'DocumentValidationError';
    this.path = path;
  }
}

type Record_ = Record<string, unknown>;

function isObject(value: unknown): value is Record_ {
  return typeof value === 'object' && value !== null;
}

function expectObject(value: unknown, path: string): Record_ {
  if (!isObject(value)) throw new DocumentValidationError(path, 'expected an object');
  return value;
}

function fail(path: string, member: string): never {
  throw new DocumentValidationError(`${path}.${member}`, `missing or invalid '${member}'`);
}

function text(record: Record_, path: string, member: string, nonEmpty: boolean): string {
  const value = record[member];
  if (typeof value !== 'string' || (nonEmpty && value === '')) fail(path, member);
  return value;
}

function number(record: Record_, path: string, member: string): number {
  const value = record[member];
  if (typeof value !== 'number') fail(path, member);
  return value;
}

function list(record: Record_, path: string, member: string): unknown[] {
  const value = record[member];
  if (!Array.isArray(value)) fail(path, member);
  return value;
}

function object(record: Record_, path: string, member: string): Record_ {
  const value = record[member];
  if (!isObject(value)) fail(path, member);
  return value;
}

function readPosition(value: unknown, path: string): DocPosition {
  const record = expectObject(value, path);
  return { blockId: text(record, path, 'blockId', false), offset: number(record, path, 'offset') };
}

function readAnnotation(value: unknown, path: string): Annotation {
  const record = expectObject(value, path);
  const id = text(record, path, 'id', false);
  const type = text(record, path, 'type', false);
  const attrs = object(record, path, 'attrs');
  const rangePath = `${path}.range`;
  const range = object(record, path, 'range');
  const anchorValue = object(range, rangePath, 'anchor');
  const headValue = object(range, rangePath, 'head');
  const anchor = readPosition(anchorValue, `${rangePath}.anchor`);
  const head = readPosition(headValue, `${rangePath}.head`);
  return { id, type, attrs, range: { anchor, head } };
}

function readMark(value: unknown, path: string): Mark {
  const record = expectObject(value, path);
  const type = text(record, path, 'type', true);
  return 'attrs' in record ? { type, attrs: record.attrs as Mark['attrs'] } : { type };
}

function readRun(value: unknown, path: string): TextRun {
  const record = expectObject(value, path);
  const runText = text(record, path, 'text', false);
  const marks = list(record, path, 'marks');
  return { text: runText, marks: marks.map((mark, i) => readMark(mark, `${path}.marks[${i}]`)) };
}

function readBlock(value: unknown, path: string): Block {
  const record = expectObject(value, path);
  const id = text(record, path, 'id', true);
  const type = text(record, path, 'type', true);
  const attrs = object(record, path, 'attrs');
  const content = list(record, path, 'content');
  const children = list(record, path, 'children');
  const annotations = list(record, path, 'annotations');
  return {
    id,
    type,
    attrs,
    content: content.map((run, i) => readRun(run, `${path}.content[${i}]`)),
    children: children.map((child, j) => readBlock(child, `${path}.children[${j}]`)),
    annotations: annotations.map((a, k) => readAnnotation(a, `${path}.annotations[${k}]`)),
  };
}

/**
 * Checks stored JSON from the outside in and returns the document rebuilt from
 * the checked members only; throws DocumentValidationError at the first problem.
 */
export function validateDocumentShape(value: unknown): NoteDocument {
  const path = 'root';
  const record = expectObject(value, path);
  const id = text(record, path, 'id', true);
  const version = number(record, path, 'version');
  const blocks = list(record, path, 'blocks');
  const cross = list(record, path, 'crossBlockAnnotations');
  return {
    id,
    version,
    blocks: blocks.map((block, i) => readBlock(block, `${path}.blocks[${i}]`)),
    crossBlockAnnotations: cross.map((a, i) => readAnnotation(a, `${path}.crossBlockAnnotations[${i}]`)),
  };
}
