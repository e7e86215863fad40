import type { Page } from 'playwright-core';
import type { Annotation, Block, DocPosition, EditorSelection, NoteDocument, TextRun } from '../../core/model/types';

// Fixtures and probes for the editor harness page (editor.html beside this file).

/** A block for a fixture: text or runs, attributes and annotations. */
export function block(
  id: string,
  type: string,
  content: string | TextRun[],
  attrs: Record<string, unknown> = {},
  annotations: Annotation[] = [],
): Block {
  const runs = typeof content === 'string' ? [{ text: content, marks: [] }] : content;
  return { id, type, attrs, content: runs, children: [], annotations };
}

export function documentOf(...blocks: Block[]): NoteDocument {
  return { id: 'doc', version: 1, blocks, crossBlockAnnotations: [] };
}

export const caret = (blockId: string, offset: number): EditorSelection => ({
  anchor: { blockId, offset },
  head: { blockId, offset },
  isCollapsed: true,
});

export interface HarnessState {
  doc: NoteDocument;
  selection: EditorSelection;
  page: { anchor: DocPosition; head: DocPosition } | null;
  canUndo: boolean;
  trigger: { open: boolean; query: string; results: Array<{ id: string; title: string }>; selectedIndex: number };
}

/** Mounts a fresh editor on the document and waits until it is drawn. */
export async function load(page: Page, doc: NoteDocument, selection?: EditorSelection): Promise<void> {
  await page.evaluate(([json, sel]) => window.harness.load(json as string, sel as EditorSelection | undefined), [
    JSON.stringify(doc),
    selection,
  ] as const);
}

/** The document, the Editor's selection and the page's caret, read after the page has painted. */
export async function state(page: Page): Promise<HarnessState> {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  return page.evaluate(() => JSON.parse(JSON.stringify(window.harness.state())));
}

export const texts = (s: HarnessState) => s.doc.blocks.map((b) => b.content.map((r) => r.text).join(''));

/** The viewport point just right of the caret boundary before `offset` of the block, mid-line. */
export async function pointAt(page: Page, blockId: string, offset: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([id, at]) => {
      const element = document.querySelector(`[data-block-id="${id}"]`)!;
      const root = element.querySelector('.kov-todo-content') ?? element;
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      let remaining = at as number;
      for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
        if (remaining <= node.length) {
          const range = document.createRange();
          range.setStart(node, remaining);
          range.setEnd(node, remaining);
          const rect = range.getBoundingClientRect();
          return { x: rect.left + 1, y: rect.top + rect.height / 2 };
        }
        remaining -= node.length;
      }
      throw new Error(`offset ${at} is past the text of ${id}`);
    },
    [blockId, offset] as const,
  );
}

/** Clicks at the boundary before `offset` of the block. */
export async function clickAt(page: Page, blockId: string, offset: number, modifiers: string[] = []): Promise<void> {
  const { x, y } = await pointAt(page, blockId, offset);
  for (const key of modifiers) await page.keyboard.down(key);
  await page.mouse.click(x, y);
  for (const key of modifiers) await page.keyboard.up(key);
}
