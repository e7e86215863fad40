import { beforeEach, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useEditorHarness } from './support/editor-harness';
import { block, caret, documentOf, load, pointAt, state, type HarnessState } from './harness/editor-fixtures';
import type { Annotation } from '../core/model/types';

let page: Page;
useEditorHarness((opened) => (page = opened));

const previewCount = () => page.locator('.kov-hl-preview').count();

/** Presses at one text boundary, moves through the others and releases at the last; returns the preview count mid-stroke. */
async function stroke(points: Array<[string, number]>): Promise<number> {
  const [first, ...rest] = await Promise.all(points.map(([id, offset]) => pointAt(page, id, offset)));
  await page.mouse.move(first.x, first.y);
  await page.mouse.down();
  for (const p of rest) await page.mouse.move(p.x, p.y, { steps: 4 });
  const previews = await previewCount();
  await page.mouse.up();
  return previews;
}

const highlight = (id: string, blockId: string, from: number, to: number, color: string): Annotation => ({
  id,
  type: 'highlight',
  attrs: { color },
  range: { anchor: { blockId, offset: from }, head: { blockId, offset: to } },
});

function ranges(list: Annotation[]) {
  return list.map((a) => [a.attrs.color, a.range.anchor.blockId, a.range.anchor.offset, a.range.head.blockId, a.range.head.offset]);
}

/** The highlight tool changes neither the text nor the caret. */
function expectCaretKept(s: HarnessState) {
  expect(s.selection).toEqual(caret('a', 0));
}

describe('the highlighter', () => {
  beforeEach(async () => {
    await load(page, documentOf(block('a', 'paragraph', 'The quick brown fox'), block('b', 'paragraph', 'jumps over the dog')), caret('a', 0));
  });

  test('a stroke back across one block previews, then stores a highlight as drawn', async () => {
    await page.evaluate(() => window.harness.setToolMode('highlight', 'green'));
    expect(await page.locator('#editable').getAttribute('contenteditable')).toBe('false');
    const previews = await stroke([['a', 15], ['a', 10], ['a', 4]]);
    expect(previews).toBeGreaterThan(0);
    expect(await previewCount()).toBe(0);
    const s = await state(page);
    expect(ranges(s.doc.blocks[0].annotations)).toEqual([['green', 'a', 15, 'a', 4]]);
    const span = page.locator('[data-block-id="a"] .kov-highlight');
    expect(await span.textContent()).toBe('quick brown');
    expect(await span.evaluate((el) => (el as HTMLElement).style.backgroundColor)).toBe('rgba(76, 175, 80, 0.35)');
    expectCaretKept(s);
  });

  test('a stroke into the next block has no preview and is stored across blocks, not drawn', async () => {
    await page.evaluate(() => window.harness.setToolMode('highlight'));
    const previews = await stroke([['a', 10], ['b', 5]]);
    expect(previews).toBe(0);
    const s = await state(page);
    expect(ranges(s.doc.crossBlockAnnotations)).toEqual([['yellow', 'a', 10, 'b', 5]]);
    expect(await page.locator('.kov-highlight').count()).toBe(0);
    expectCaretKept(s);
  });

  test('erasing the middle of a highlight leaves its two ends; one undo restores it', async () => {
    await load(
      page,
      documentOf(block('a', 'paragraph', 'The quick brown fox', {}, [highlight('h1', 'a', 2, 9, 'green')]), block('b', 'paragraph', 'x')),
      caret('a', 0),
    );
    await page.evaluate(() => window.harness.setToolMode('highlight', 'eraser'));
    await page.mouse.move(0, 0);
    const first = await pointAt(page, 'a', 4);
    await page.mouse.move(first.x, first.y);
    await page.mouse.down();
    const end = await pointAt(page, 'a', 6);
    await page.mouse.move(end.x, end.y, { steps: 3 });
    const preview = page.locator('.kov-hl-preview').first();
    expect(await preview.evaluate((el) => [el.style.background, el.style.border])).toEqual([
      'rgba(0, 0, 0, 0.06)',
      '1.5px dashed rgba(0, 0, 0, 0.25)',
    ]);
    await page.mouse.up();
    let s = await state(page);
    expect(ranges(s.doc.blocks[0].annotations)).toEqual([
      ['green', 'a', 2, 'a', 4],
      ['green', 'a', 6, 'a', 9],
    ]);
    expect(s.doc.blocks[0].annotations.map((a) => a.id)).not.toContain('h1');
    expect(await page.locator('.kov-highlight').allTextContents()).toEqual(['e ', 'ick']);
    expectCaretKept(s);
    await page.evaluate(() => window.harness.editor.undo());
    s = await state(page);
    expect(ranges(s.doc.blocks[0].annotations)).toEqual([['green', 'a', 2, 'a', 9]]);
  });

  test('a click without movement adds nothing', async () => {
    await page.evaluate(() => window.harness.setToolMode('highlight'));
    const p = await pointAt(page, 'a', 5);
    await page.mouse.click(p.x, p.y);
    const s = await state(page);
    expect(s.doc.blocks[0].annotations).toEqual([]);
    expect(s.canUndo).toBe(false);
    expectCaretKept(s);
  });

  test('a cancelled pointer drops the stroke and its preview', async () => {
    await page.evaluate(() => window.harness.setToolMode('highlight'));
    const [from, to] = [await pointAt(page, 'a', 2), await pointAt(page, 'a', 9)];
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 3 });
    expect(await previewCount()).toBeGreaterThan(0);
    await page.locator('#editable').dispatchEvent('pointercancel', { pointerId: 1, clientX: to.x, clientY: to.y });
    expect(await previewCount()).toBe(0);
    await page.mouse.up();
    const s = await state(page);
    expect(s.doc.blocks[0].annotations).toEqual([]);
    expectCaretKept(s);
  });
});
