import type { Annotation, Block, DocPosition, DocRange, NoteDocument } from '../model/types';
import type { TextMapping } from './Step';
import { documentOrder } from './tree';

// Annotation ranges follow the text: a text step moves the ends that lie in its
// block. The start of a range sticks to the text after it and the end to the
// text before it, so typing at either edge of a highlight does not extend it.

function mapRange(range: DocRange, mapping: TextMapping, anchorFirst: boolean): DocRange {
  let anchor = mapping.map(range.anchor, anchorFirst ? 'right' : 'left');
  let head = mapping.map(range.head, anchorFirst ? 'left' : 'right');
  if (anchor.blockId === head.blockId) {
    if (anchorFirst && head.offset < anchor.offset) head = anchor;
    if (!anchorFirst && anchor.offset < head.offset) anchor = head;
  }
  if (anchor === range.anchor && head === range.head) return range;
  return { anchor, head };
}

function mapList(list: Annotation[], mapping: TextMapping, anchorFirst: (a: Annotation) => boolean): Annotation[] {
  let result: Annotation[] | undefined;
  list.forEach((annotation, i) => {
    const range = mapRange(annotation.range, mapping, anchorFirst(annotation));
    if (range !== annotation.range) {
      result ??= list.slice();
      result[i] = { ...annotation, range };
    }
  });
  return result ?? list;
}

/** The block's own annotations moved through a text mapping of that block. */
export function mapBlockAnnotations(block: Block, mapping: TextMapping): Annotation[] {
  if (block.annotations.length === 0) return block.annotations;
  return mapList(block.annotations, mapping, (a) => a.range.anchor.offset <= a.range.head.offset);
}

/** The document's cross-block annotations moved through a text mapping. */
export function mapCrossAnnotations(doc: NoteDocument, mapping: TextMapping): Annotation[] {
  const list = doc.crossBlockAnnotations;
  const touches = (a: Annotation) => a.range.anchor.blockId === mapping.blockId || a.range.head.blockId === mapping.blockId;
  if (!list.some(touches)) return list;
  const order = documentOrder(doc);
  const place = (p: DocPosition) => order.get(p.blockId) ?? -1;
  return mapList(list, mapping, (a) => {
    const anchor = place(a.range.anchor);
    const head = place(a.range.head);
    return anchor < head || (anchor === head && a.range.anchor.offset <= a.range.head.offset);
  });
}

/** True when either end of the annotation names one of the ids. */
export function namesAny(annotation: Annotation, ids: ReadonlySet<string>): boolean {
  return ids.has(annotation.range.anchor.blockId) || ids.has(annotation.range.head.blockId);
}
