import type { Block, Mark } from '../model/types';

// Cutting a block's runs into segments: stretches of one run that carry the same
// highlight and the same entity link throughout. Only the block's own
// annotations are drawn; annotations that span blocks are not.

/** A highlight of the block as offsets in ascending order and its colour name. */
export interface HighlightRange {
  from: number;
  to: number;
  color: string;
}

/** An entity link of the block with the attributes the page shows. */
export interface EntityLinkRange {
  annotationId: string;
  entityId: string;
  entityName: string;
  entityType: string;
  from: number;
  to: number;
}

/** One stretch of text with its run's marks and the highlight and entity link over it. */
export interface InlineSegment {
  text: string;
  marks: Mark[];
  color: string | null;
  entityLink: EntityLinkRange | null;
}

function textAttr(value: unknown, fallback: string): string {
  return typeof value === 'string' ? value : fallback;
}

/** The block's `highlight` annotations, in list order; a missing colour is yellow. */
export function highlightRanges(block: Block): HighlightRange[] {
  return block.annotations
    .filter((a) => a.type === 'highlight')
    .map((a) => ({
      from: Math.min(a.range.anchor.offset, a.range.head.offset),
      to: Math.max(a.range.anchor.offset, a.range.head.offset),
      color: textAttr(a.attrs.color, '') || 'yellow',
    }));
}

/** The block's `entity-link` annotations, in list order. */
export function entityRanges(block: Block): EntityLinkRange[] {
  return block.annotations
    .filter((a) => a.type === 'entity-link')
    .map((a) => ({
      annotationId: a.id,
      entityId: textAttr(a.attrs.entityId, ''),
      entityName: textAttr(a.attrs.entityName, ''),
      entityType: textAttr(a.attrs.entityType, 'custom'),
      from: Math.min(a.range.anchor.offset, a.range.head.offset),
      to: Math.max(a.range.anchor.offset, a.range.head.offset),
    }));
}

/**
 * The block's text as segments in order. Where highlights overlap, a stretch
 * takes the first listed one that covers it; colours are never mixed.
 */
export function blockSegments(block: Block): InlineSegment[] {
  const highlights = highlightRanges(block);
  const entities = entityRanges(block);
  const segments: InlineSegment[] = [];
  let start = 0;
  for (const run of block.content) {
    const length = run.text.length;
    if (length === 0) continue;
    const end = start + length;
    const overlaps = (r: { from: number; to: number }) => r.from < end && r.to > start;
    const runHighlights = highlights.filter(overlaps);
    const runEntities = entities.filter(overlaps);
    if (runHighlights.length === 0 && runEntities.length === 0) {
      segments.push({ text: run.text, marks: run.marks, color: null, entityLink: null });
    } else {
      const cuts = [0, length];
      for (const r of [...runHighlights, ...runEntities]) {
        cuts.push(Math.max(0, r.from - start), Math.min(length, r.to - start));
      }
      cuts.sort((x, y) => x - y);
      for (let i = 1; i < cuts.length; i++) {
        const a = cuts[i - 1];
        const b = cuts[i];
        if (a === b) continue;
        const covers = (r: { from: number; to: number }) => r.from <= start + a && r.to >= start + b;
        segments.push({
          text: run.text.slice(a, b),
          marks: run.marks,
          color: runHighlights.find(covers)?.color ?? null,
          entityLink: runEntities.find(covers) ?? null,
        });
      }
    }
    start = end;
  }
  return segments;
}
