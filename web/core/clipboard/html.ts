import { createBlock, generateId } from '../model';
import { normalizeRuns } from '../model/runs';
import type { Annotation, Attrs, Block, Mark, TextRun } from '../model/types';
import { maxIndent } from '../lists/listRules';

// Reading pasted HTML: the structure and the formatting Kov has, everything
// else as text.

function without(marks: string[], type: string): string[] {
  return marks.filter((mark) => mark !== type);
}

/** The marks that an inline element (or its style) adds. */
function marksOf(element: Element): string[] {
  const marks: string[] = [];
  const tag = element.tagName.toLowerCase();
  if (tag === 'strong' || tag === 'b') marks.push('bold');
  if (tag === 'em' || tag === 'i') marks.push('italic');
  if (tag === 'u' || tag === 'ins') marks.push('underline');
  if (tag === 's' || tag === 'strike' || tag === 'del') marks.push('strikethrough');
  if (tag === 'code' || tag === 'kbd' || tag === 'samp') marks.push('code');
  if (element.classList.contains('kov-inline-code')) marks.push('code');
  const style = (element as HTMLElement).style;
  if (style) {
    const weight = style.fontWeight;
    if (weight === 'bold' || weight === 'bolder' || Number(weight) >= 600) marks.push('bold');
    // A wrapper that says its weight is normal (word processors wrap whole pastes in one) is not bold.
    const notBold = weight === 'normal' || weight === 'lighter' || (weight !== '' && Number(weight) < 600);
    if (style.fontStyle === 'italic') marks.push('italic');
    const decoration = `${style.textDecoration} ${style.textDecorationLine}`;
    if (decoration.includes('underline')) marks.push('underline');
    if (decoration.includes('line-through')) marks.push('strikethrough');
    if (notBold) return [...new Set(without(marks, 'bold'))];
  }
  return [...new Set(marks)];
}

/** Whether the element starts a block of its own. */
const blockTags = new Set([
  'p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'blockquote', 'pre', 'hr', 'table', 'tr', 'section',
  'article', 'header', 'footer', 'main', 'aside', 'nav', 'figure', 'figcaption', 'dl', 'dt', 'dd', 'address', 'details', 'summary',
]);
const skippedTags = new Set(['script', 'style', 'template', 'head', 'title', 'meta', 'link', 'noscript', 'button', 'svg']);

/** Where the reader is: the list depth and type, inside a quote, inside pre, inside a list item (its shape). */
interface ReadContext {
  depth: number;
  quote: boolean;
  pre: boolean;
  listType: string;
  item?: { type: string; attrs: Attrs };
}

/** A block being filled with text: its runs and its highlights so far. */
interface Pending {
  type: string;
  attrs: Attrs;
  runs: TextRun[];
  highlights: Array<[number, number]>;
  length: number;
}

/** Reads HTML into blocks. */
class HtmlReader {
  readonly blocks: Block[] = [];
  private pending: Pending | null = null;

  /** Starts a block of this shape (the block before it ends). */
  private open(type: string, attrs: Attrs = {}): void {
    this.close();
    this.pending = { type, attrs, runs: [], highlights: [], length: 0 };
  }

  /** Ends the block being filled; one without text is kept only when `keepEmpty`. */
  private close(keepEmpty = false): void {
    const p = this.pending;
    this.pending = null;
    if (!p) return;
    if (p.type !== 'code') trimEdges(p);
    if (p.length === 0 && !keepEmpty) return;
    const block = createBlock(p.type, p.runs.length > 0 ? normalizeRuns(p.runs) : [], p.attrs);
    block.annotations = p.highlights.map(([from, to]): Annotation => ({
      id: generateId(),
      type: 'highlight',
      attrs: { color: 'yellow' },
      range: { anchor: { blockId: block.id, offset: from }, head: { blockId: block.id, offset: to } },
    }));
    this.blocks.push(block);
  }

  private text(text: string, marks: Mark[], pre: boolean): void {
    const value = pre ? text : text.replace(/[\s\u00a0]+/g, ' ');
    if (value === '') return;
    if (!this.pending) {
      if (value.trim() === '') return;
      this.open('paragraph');
    }
    const p = this.pending!;
    p.runs.push({ text: value, marks });
    p.length += value.length;
  }

  /** Walks a node with the marks in force, in a block of `context` (list depth, quote, pre). */
  walk(node: Node, marks: Mark[], context: ReadContext): void {
    if (node.nodeType === Node.TEXT_NODE) {
      this.text(node.textContent ?? '', marks, context.pre);
      return;
    }
    if (!(node instanceof Element)) return;
    const tag = node.tagName.toLowerCase();
    if (skippedTags.has(tag)) return;
    if (tag === 'br') {
      if (context.pre) this.text('\n', marks, true);
      else {
        const p = this.pending;
        this.close(true);
        if (p) this.open(p.type === 'heading' ? 'paragraph' : p.type, p.type === 'heading' ? {} : p.attrs);
      }
      return;
    }
    if (tag === 'hr' || node.classList.contains('kov-block-horizontal-rule')) {
      this.close();
      this.blocks.push(createBlock('horizontal-rule'));
      return;
    }
    if (tag === 'input' && (node as HTMLInputElement).type === 'checkbox' && this.pending) {
      this.pending.type = 'todo-item';
      this.pending.attrs = { checked: (node as HTMLInputElement).checked, indent: this.pending.attrs.indent ?? 0 };
      return;
    }
    const own = marksOf(node)
      .filter((type) => !marks.some((m) => m.type === type) && !(context.pre && type === 'code'))
      .map((type) => ({ type }));
    const inner = own.length > 0 ? [...marks, ...own] : marks;
    if (!blockTags.has(tag)) {
      const from = this.pending?.length ?? 0;
      this.children(node, inner, context);
      if (tag === 'mark' && this.pending && this.pending.length > from) this.pending.highlights.push([from, this.pending.length]);
      return;
    }
    this.blockElement(node, tag, inner, context);
  }

  private children(node: Element, marks: Mark[], context: ReadContext): void {
    for (const child of Array.from(node.childNodes)) this.walk(child, marks, context);
  }

  private blockElement(node: Element, tag: string, marks: Mark[], context: ReadContext): void {
    if (tag === 'ul' || tag === 'ol') {
      this.close();
      const listType = tag === 'ol' ? 'ordered' : 'bullet';
      const depth = context.listType === '' ? 0 : context.depth + 1;
      this.children(node, marks, { ...context, depth, listType, item: undefined });
      this.close();
      return;
    }
    const shape = this.shapeOf(node, tag, context);
    // The paragraph that a list item wraps its text in is that item.
    const p = this.pending;
    const continues = context.item !== undefined && p !== null && p.length === 0 && p.type === shape.type;
    if (!continues) this.open(shape.type, shape.attrs);
    const base = shape.type === 'list-item' || shape.type === 'todo-item' ? { ...context, item: shape } : context;
    const inner = shape.type === 'code' ? { ...base, pre: true } : shape.type === 'blockquote' ? { ...base, quote: true } : base;
    const codeMarks = shape.type === 'code' ? marks.filter((m) => m.type !== 'code') : marks;
    this.children(node, codeMarks, inner);
    this.close();
  }

  /** The block that a block element starts. */
  private shapeOf(node: Element, tag: string, context: ReadContext): { type: string; attrs: Attrs } {
    const heading = /^h([1-6])$/.exec(tag);
    if (heading) return { type: 'heading', attrs: { level: Math.min(3, Number(heading[1])) } };
    if (tag === 'pre' || node.classList.contains('kov-block-code')) return { type: 'code', attrs: { language: 'plain' } };
    if (tag === 'li' || node.classList.contains('kov-list-item')) {
      const kovIndent = /kov-indent-(\d)/.exec(node.className)?.[1];
      const indent = Math.min(maxIndent, kovIndent !== undefined ? Number(kovIndent) : context.depth);
      const ordered = node.classList.contains('kov-list-ordered') || (tag === 'li' && context.listType === 'ordered');
      return { type: 'list-item', attrs: { listType: ordered ? 'ordered' : 'bullet', indent } };
    }
    if (node.classList.contains('kov-todo-item')) {
      const checked = node.querySelector('.kov-todo-checkbox')?.getAttribute('aria-pressed') === 'true';
      const kovIndent = /kov-indent-(\d)/.exec(node.className)?.[1];
      return { type: 'todo-item', attrs: { checked, indent: kovIndent !== undefined ? Number(kovIndent) : 0 } };
    }
    if (tag === 'blockquote' || context.quote) return { type: 'blockquote', attrs: {} };
    if (context.item && (tag === 'p' || tag === 'div')) return context.item;
    return { type: 'paragraph', attrs: {} };
  }

  finish(): Block[] {
    this.close();
    return this.blocks;
  }
}

/** Drops the white space at both ends of a block's text, which HTML does not show. */
function trimEdges(p: Pending): void {
  let lead = 0;
  while (p.runs.length > 0 && p.runs[0].text.trimStart() === '') lead += p.runs.shift()!.text.length;
  if (p.runs.length > 0) {
    const text = p.runs[0].text;
    const trimmed = text.trimStart();
    lead += text.length - trimmed.length;
    p.runs[0] = { ...p.runs[0], text: trimmed };
  }
  while (p.runs.length > 0 && p.runs[p.runs.length - 1].text.trimEnd() === '') p.runs.pop();
  const last = p.runs.length - 1;
  if (last >= 0) p.runs[last] = { ...p.runs[last], text: p.runs[last].text.trimEnd() };
  const length = p.runs.reduce((sum, run) => sum + run.text.length, 0);
  p.length = length;
  p.highlights = p.highlights
    .map(([a, b]): [number, number] => [Math.max(0, a - lead), Math.min(length, b - lead)])
    .filter(([a, b]) => a < b);
}

/**
 * The blocks of pasted HTML: headings (1 to 3), paragraphs, lists with their
 * nesting, checklists, quotes, code, dividers; bold, italic, underline,
 * strikethrough and code as marks, `mark` as a yellow highlight; anything else
 * as its text.
 */
export function blocksFromHtml(html: string): Block[] {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const reader = new HtmlReader();
  reader.walk(parsed.body, [], { depth: 0, quote: false, pre: false, listType: '' });
  return reader.finish();
}
