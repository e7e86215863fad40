import { BlockIdIndex } from './blockIdIndex';
import type { Annotation, Attrs, Block, NoteDocument } from './types';

/** One attribute of a block, mark or annotation type. */
export interface AttrSpec {
  default?: unknown;
  required?: boolean;
  validate?: (value: unknown) => boolean;
}

/** A block type: inline or void content, its attributes and which children it takes. */
export interface BlockSpec {
  type: string;
  content: 'inline' | 'void';
  attrs: Record<string, AttrSpec>;
  allowChildren?: boolean;
  allowedChildren?: string[];
  allowedMarks?: string[];
}

/** A mark type; `inclusive` and `excludes` are declarations only. */
export interface MarkSpec {
  type: string;
  inclusive?: boolean;
  excludes?: string[];
  attrs: Record<string, AttrSpec>;
}

/** An annotation type and whether it may span blocks. */
export interface AnnotationSpec {
  type: string;
  attrs: Record<string, AttrSpec>;
  crossBlock: boolean;
}

/** The highlight colours; the palette's "eraser" is not one of them. */
export const highlightColors = ['yellow', 'green', 'blue', 'pink', 'orange'] as const;

/** The callout variants, in their fixed order. */
export const calloutVariants = ['info', 'warning', 'error', 'tip', 'note'] as const;

const DEFAULT_BLOCKS: BlockSpec[] = [
  { type: 'paragraph', content: 'inline', attrs: {} },
  { type: 'heading', content: 'inline', attrs: { level: { default: 1, required: true } } },
  { type: 'code', content: 'inline', attrs: { language: { default: 'plain' } } },
  { type: 'blockquote', content: 'inline', attrs: {}, allowChildren: true },
  {
    type: 'list-item',
    content: 'inline',
    attrs: { indent: { default: 0 }, listType: { default: 'bullet' } },
    allowChildren: true,
    allowedChildren: ['list-item'],
  },
  { type: 'horizontal-rule', content: 'void', attrs: {} },
  { type: 'image', content: 'void', attrs: { src: { required: true }, alt: { default: '' } } },
];

const DEFAULT_MARKS: MarkSpec[] = [
  { type: 'bold', attrs: {} },
  { type: 'italic', attrs: {} },
  { type: 'code', inclusive: false, excludes: ['bold', 'italic'], attrs: {} },
  { type: 'underline', attrs: {} },
  { type: 'strikethrough', attrs: {} },
  { type: 'link', inclusive: false, attrs: { href: { required: true }, title: { default: '' } } },
  { type: 'noteLink', inclusive: false, attrs: { noteId: { required: true }, noteTitle: { default: '' } } },
];

const DEFAULT_ANNOTATIONS: AnnotationSpec[] = [
  { type: 'highlight', attrs: { color: { default: 'yellow' } }, crossBlock: true },
  { type: 'comment', attrs: { commentId: { required: true } }, crossBlock: true },
  {
    type: 'entity-link',
    attrs: { entityId: { required: true }, entityName: { default: '' }, entityType: { default: 'custom' } },
    crossBlock: false,
  },
];

function checkAttrs(specs: Record<string, AttrSpec>, attrs: Attrs, prefix: string, errors: string[]): void {
  for (const [name, spec] of Object.entries(specs)) {
    const value = attrs[name];
    if (value === undefined) {
      if (spec.required) errors.push(`${prefix}: missing required attribute "${name}"`);
    } else if (spec.validate && !spec.validate(value)) {
      errors.push(`${prefix}: invalid value for attribute "${name}"`);
    }
  }
}

/**
 * The registry of block, mark and annotation types, and the check that every
 * document the editor accepts must pass. The checks that depend only on a block
 * value are cached per block object, so unchanged blocks shared between
 * document versions are not checked again.
 */
export class Schema {
  private readonly blocks = new Map<string, BlockSpec>();
  private readonly marks = new Map<string, MarkSpec>();
  private readonly annotations = new Map<string, AnnotationSpec>();
  private localChecks = new WeakMap<Block, { own: string[]; marks: string[] }>();
  private cleanSubtrees = new WeakMap<Block, boolean>();
  private index = this.newIndex();

  constructor() {
    for (const spec of DEFAULT_BLOCKS) this.registerBlock(spec);
    for (const spec of DEFAULT_MARKS) this.registerMark(spec);
    for (const spec of DEFAULT_ANNOTATIONS) this.registerAnnotation(spec);
  }

  /** Adds a block type; a taken name throws. */
  registerBlock(spec: BlockSpec): void {
    if (this.blocks.has(spec.type)) throw new Error(`Block type "${spec.type}" is already registered`);
    this.blocks.set(spec.type, spec);
    this.forgetChecks();
  }

  /** Adds a mark type; a taken name throws. */
  registerMark(spec: MarkSpec): void {
    if (this.marks.has(spec.type)) throw new Error(`Mark type "${spec.type}" is already registered`);
    this.marks.set(spec.type, spec);
    this.forgetChecks();
  }

  /** Adds an annotation type; a taken name throws. */
  registerAnnotation(spec: AnnotationSpec): void {
    if (this.annotations.has(spec.type)) throw new Error(`Annotation type "${spec.type}" is already registered`);
    this.annotations.set(spec.type, spec);
    this.forgetChecks();
  }

  private forgetChecks(): void {
    this.localChecks = new WeakMap();
    this.cleanSubtrees = new WeakMap();
    this.index = this.newIndex();
  }

  private newIndex(): BlockIdIndex {
    return new BlockIdIndex((block) => this.isCleanSubtree(block, undefined));
  }

  getBlockSpec(type: string): BlockSpec | undefined {
    return this.blocks.get(type);
  }

  getMarkSpec(type: string): MarkSpec | undefined {
    return this.marks.get(type);
  }

  getAnnotationSpec(type: string): AnnotationSpec | undefined {
    return this.annotations.get(type);
  }

  hasBlock(type: string): boolean {
    return this.blocks.has(type);
  }

  hasMark(type: string): boolean {
    return this.marks.has(type);
  }

  hasAnnotation(type: string): boolean {
    return this.annotations.has(type);
  }

  /** True when the registered mark type `byMarkType` lists `markType` among its `excludes`. */
  isMarkExcluded(markType: string, byMarkType: string): boolean {
    return this.marks.get(byMarkType)?.excludes?.includes(markType) ?? false;
  }

  /** Whether the registered mark type is `inclusive`; true when absent or the type is unknown. */
  isMarkInclusive(markType: string): boolean {
    return this.marks.get(markType)?.inclusive ?? true;
  }

  get allBlockTypes(): string[] {
    return [...this.blocks.keys()];
  }

  get allMarkTypes(): string[] {
    return [...this.marks.keys()];
  }

  get allAnnotationTypes(): string[] {
    return [...this.annotations.keys()];
  }

  canHaveChildren(type: string): boolean {
    return this.blocks.get(type)?.allowChildren ?? false;
  }

  getAllowedChildren(type: string): string[] | undefined {
    return this.blocks.get(type)?.allowedChildren;
  }

  /**
   * Every problem of the document as a list of texts; empty when it is valid.
   * A document whose changed blocks are clean is accepted after visiting only
   * those blocks; any problem leads to the full walk that lists every message.
   */
  validateDocument(doc: NoteDocument): string[] {
    this.index.update(doc.blocks);
    if (this.index.duplicates === 0 && this.index.uncleanBlocks === 0 && this.crossAnnotationsClean(doc)) return [];
    return this.listProblems(doc);
  }

  private crossAnnotationsClean(doc: NoteDocument): boolean {
    const scratch: string[] = [];
    for (const annotation of doc.crossBlockAnnotations) {
      this.checkAnnotation(annotation, 'document', this.index, scratch);
      if (scratch.length > 0) return false;
    }
    return true;
  }

  /** True when a block and its descendants pass every check that needs nothing outside them. */
  private isCleanSubtree(block: Block, parent: Block | undefined): boolean {
    if (parent === undefined) {
      const cached = this.cleanSubtrees.get(block);
      if (cached !== undefined) return cached;
    }
    const local = this.checkBlockLocally(block);
    let clean = local.own.length === 0 && local.marks.length === 0;
    if (clean && parent) {
      const allowed = this.blocks.get(parent.type)?.allowedChildren;
      clean = !allowed || allowed.includes(block.type);
    }
    if (clean) {
      const scratch: string[] = [];
      const self = new Set([block.id]);
      for (const annotation of block.annotations) {
        this.checkAnnotation(annotation, '', self, scratch);
        if (scratch.length > 0) break;
      }
      clean = scratch.length === 0;
    }
    if (clean) clean = block.children.every((child) => this.isCleanSubtree(child, block));
    if (parent === undefined) this.cleanSubtrees.set(block, clean);
    return clean;
  }

  private listProblems(doc: NoteDocument): string[] {
    const errors: string[] = [];
    const seen = new Set<string>();
    const walk = (blocks: Block[], parent: Block | undefined) => {
      for (const block of blocks) {
        if (seen.has(block.id)) errors.push(`duplicate block id "${block.id}"`);
        seen.add(block.id);
        const local = this.checkBlockLocally(block);
        for (const e of local.own) errors.push(e);
        if (parent && this.blocks.has(block.type)) {
          const allowed = this.blocks.get(parent.type)?.allowedChildren;
          if (allowed && !allowed.includes(block.type)) {
            errors.push(`block "${block.id}" of type "${block.type}" is not allowed inside "${parent.type}"`);
          }
        }
        for (const e of local.marks) errors.push(e);
        for (const annotation of block.annotations) {
          this.checkAnnotation(annotation, `block "${block.id}"`, seen, errors);
        }
        if (block.children.length > 0) walk(block.children, block);
      }
    };
    walk(doc.blocks, undefined);
    for (const annotation of doc.crossBlockAnnotations) this.checkAnnotation(annotation, 'document', seen, errors);
    return errors;
  }

  private checkBlockLocally(block: Block): { own: string[]; marks: string[] } {
    const cached = this.localChecks.get(block);
    if (cached) return cached;
    const own: string[] = [];
    const marks: string[] = [];
    const spec = this.blocks.get(block.type);
    if (!spec) {
      own.push(`unknown block type "${block.type}" for block "${block.id}"`);
    } else {
      checkAttrs(spec.attrs, block.attrs, `block "${block.id}"`, own);
      if (spec.content === 'void' && block.content.some((run) => run.text !== '')) {
        own.push(`void block "${block.id}" must not contain inline content`);
      }
      if (block.children.length > 0 && !spec.allowChildren) {
        own.push(`block "${block.id}" of type "${block.type}" cannot have children`);
      }
    }
    block.content.forEach((run, i) => {
      for (const mark of run.marks) {
        const markSpec = this.marks.get(mark.type);
        if (!markSpec) {
          marks.push(`block "${block.id}" segment ${i}: unknown mark type "${mark.type}"`);
          continue;
        }
        if (spec?.allowedMarks && !spec.allowedMarks.includes(mark.type)) {
          marks.push(`block "${block.id}" segment ${i}: mark "${mark.type}" is not allowed in "${block.type}"`);
        }
        checkAttrs(markSpec.attrs, mark.attrs ?? {}, `block "${block.id}" segment ${i} mark "${mark.type}"`, marks);
      }
    });
    const result = { own, marks };
    this.localChecks.set(block, result);
    return result;
  }

  private checkAnnotation(
    annotation: Annotation,
    prefix: string,
    seen: { has(blockId: string): boolean },
    errors: string[],
  ): void {
    const spec = this.annotations.get(annotation.type);
    if (!spec) {
      errors.push(`${prefix}: unknown annotation type "${annotation.type}"`);
      return;
    }
    checkAttrs(spec.attrs, annotation.attrs, `${prefix} annotation "${annotation.type}"`, errors);
    const { anchor, head } = annotation.range;
    if (!seen.has(anchor.blockId)) errors.push(`${prefix}: unknown anchor block "${anchor.blockId}"`);
    if (!seen.has(head.blockId)) errors.push(`${prefix}: unknown head block "${head.blockId}"`);
    if (anchor.blockId !== head.blockId && !spec.crossBlock) {
      errors.push(`${prefix}: annotation "${annotation.type}" cannot span blocks`);
    }
  }
}
