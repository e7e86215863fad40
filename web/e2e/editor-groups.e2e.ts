import { beforeEach, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { artifactPath } from './support/browser';
import { expectCaret, useEditorHarness } from './support/editor-harness';
import { block, caret, clickAt, documentOf, load, pointAt, state, texts } from './harness/editor-fixtures';
import type { Block, EditorSelection } from '../core/model/types';

// A note of 10,000 paragraphs, drawn in groups that the page skips out of view.

let page: Page;
useEditorHarness((opened) => (page = opened), { clipboard: true });

const COUNT = 10_000;
const FAR_WORD = 'Zanzibar';
const FAR = 7_321;
const SECTION = 95;

function longNote(): Block[] {
  return Array.from({ length: COUNT }, (_, i) =>
    i === SECTION
      ? block(`p${i}`, 'heading', 'A section across two groups', { level: 2 })
      : block(`p${i}`, 'paragraph', i === FAR ? `Paragraph ${i} names ${FAR_WORD} once.` : `Paragraph ${i} of a long note.`),
  );
}
const original = longNote();
const originalTexts = original.map((b) => b.content[0].text);
const wholeNote: EditorSelection = {
  anchor: { blockId: 'p0', offset: 0 },
  head: { blockId: `p${COUNT - 1}`, offset: originalTexts[COUNT - 1].length },
  isCollapsed: false,
};

/** Loads the note and waits for the entry animations to end, so that blocks sit still under the pointer. */
async function open(selection: EditorSelection = caret('p0', 0)) {
  await load(page, documentOf(...original), selection);
  await page.waitForFunction(() => document.getAnimations().length === 0);
}

/** Whether the page skips drawing the group that holds the block. */
const skipped = (id: string) =>
  page.evaluate((blockId) => !document.querySelector(`[data-block-id="${blockId}"]`)!.checkVisibility({ contentVisibilityAuto: true }), id);

/** The ids of the last block of one group and the first of the next, around the block given. */
const boundaryAfter = (id: string) =>
  page.evaluate((blockId) => {
    const group = document.querySelector(`[data-block-id="${blockId}"]`)!.parentElement!;
    return [group.lastElementChild!.getAttribute('data-block-id')!, group.nextElementSibling!.firstElementChild!.getAttribute('data-block-id')!];
  }, id);

/** Scrolls the block to the middle of the window and waits until the groups now in view are drawn. */
async function scrollTo(id: string) {
  await page.evaluate((blockId) => document.querySelector(`[data-block-id="${blockId}"]`)!.scrollIntoView({ block: 'center', behavior: 'instant' }), id);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function undoAll(times: number) {
  for (let i = 0; i < times; i++) await page.keyboard.press('Control+z');
}

async function expectOriginal() {
  const s = await state(page);
  expect(texts(s)).toEqual(originalTexts);
  expect(s.doc.crossBlockAnnotations).toEqual([]);
  expect(s.doc.blocks.every((b) => Object.keys(b.attrs).every((k) => k === 'level'))).toBe(true);
}

// Each test moves a megabyte of document between the page and the test a few times.
describe('a 10,000-paragraph note', { timeout: 120_000 }, () => {
  test('is drawn in groups that hold every block once, in order; only blocks in view animate, and no animation lingers', async () => {
    await load(page, documentOf(...original), caret('p0', 0));
    const drawn = await page.evaluate(() => {
      const editable = document.getElementById('editable')!;
      return {
        groups: editable.querySelectorAll(':scope > .kov-block-group').length,
        ids: Array.from(editable.querySelectorAll(':scope > .kov-block-group > .kov-block'), (el) => el.getAttribute('data-block-id')),
        entering: Array.from(document.querySelectorAll('.kov-block-entering'), (el) => el.getBoundingClientRect().top),
        height: innerHeight,
      };
    });
    expect(drawn.ids).toEqual(original.map((b) => b.id));
    expect(drawn.groups).toBeGreaterThan(COUNT / 200);
    expect(drawn.entering.length).toBeGreaterThan(0);
    expect(drawn.entering.every((top) => top <= drawn.height)).toBe(true);
    expect(await skipped(`p${FAR}`)).toBe(true);
    await page.waitForFunction(() => document.getAnimations().length === 0);
    expect(await page.evaluate(() => document.querySelectorAll('.kov-block-entering').length)).toBe(0);
    // Skipped groups take their measured or estimated heights: the note is about as tall as when every group is drawn.
    const heights = await page.evaluate(() => {
      const editable = document.getElementById('editable')!;
      const skipping = editable.scrollHeight;
      const all = document.createElement('style');
      all.textContent = '.kov-block-group { content-visibility: visible !important; }';
      document.head.append(all);
      const drawingAll = editable.scrollHeight;
      all.remove();
      return { skipping, drawingAll };
    });
    expect(Math.abs(heights.skipping - heights.drawingAll) / heights.drawingAll).toBeLessThan(0.03);
  });
});

describe('editing a 10,000-paragraph note', { timeout: 120_000 }, () => {
  beforeEach(() => open());

  test.each([
    ['start', 'p0'],
    ['middle', 'p5000'],
    ['end', `p${COUNT - 1}`],
  ])('typing at the %s changes that block and keeps the caret; undo restores it', async (_where, id) => {
    await scrollTo(id);
    await clickAt(page, id, 4);
    await page.keyboard.type('xyz');
    let s = await state(page);
    const index = Number(id.slice(1));
    expect(s.doc.blocks[index].content[0].text).toBe(`Para${'xyz'}graph ${index} of a long note.`);
    expect(texts(s).filter((t, i) => t !== originalTexts[i])).toHaveLength(1);
    expectCaret(s, id, 7);
    await page.keyboard.press('Enter');
    await page.keyboard.type('n');
    s = await state(page);
    expect(s.doc.blocks[index + 1].content[0].text).toBe(`ngraph ${index} of a long note.`);
    expectCaret(s, s.doc.blocks[index + 1].id, 1);
    await undoAll(5);
    await expectOriginal();
  });

  test('a highlight stroke across a group boundary is stored across blocks; undo removes it', async () => {
    const [last, first] = await boundaryAfter('p3000');
    await scrollTo(last);
    await page.evaluate(() => window.harness.setToolMode('highlight', 'green'));
    const [from, to] = [await pointAt(page, last, 3), await pointAt(page, first, 8)];
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    const s = await state(page);
    expect(s.doc.crossBlockAnnotations.map((a) => [a.attrs.color, a.range.anchor, a.range.head])).toEqual([
      ['green', { blockId: last, offset: 3 }, { blockId: first, offset: 8 }],
    ]);
    await page.evaluate(() => window.harness.setToolMode('default'));
    await page.evaluate(() => window.harness.editor.undo());
    await expectOriginal();
  });

  test('select all then delete leaves one empty block drawn flat; undo brings back every block in groups', async () => {
    await scrollTo('p0');
    await page.keyboard.press('Control+a');
    let s = await state(page);
    expect(s.selection).toEqual(wholeNote);
    // The page selects the part in view only, and leaves the groups out of view skipped.
    expect(s.page?.anchor).toEqual(wholeNote.anchor);
    expect(await skipped(`p${FAR}`)).toBe(true);
    await page.keyboard.press('Backspace');
    s = await state(page);
    expect(texts(s)).toEqual(['']);
    expectCaret(s, 'p0', 0);
    expect(await page.evaluate(() => Array.from(document.getElementById('editable')!.children, (el) => el.className.split(' ')[0]))).toEqual(['kov-block']);
    await page.keyboard.type('ok');
    expect(texts(await state(page))).toEqual(['ok']);
    await undoAll(3);
    await expectOriginal();
    expect(await page.locator('#editable > .kov-block-group').count()).toBeGreaterThan(COUNT / 200);
  });

  test('select all then typing a letter replaces the whole note; undo restores it', async () => {
    await page.keyboard.press('Control+a');
    await page.keyboard.type('x');
    const s = await state(page);
    expect(texts(s)).toEqual(['x']);
    expectCaret(s, 'p0', 1);
    await undoAll(1);
    await expectOriginal();
  });

  test('select all, then scrolling, shows the part in view selected; the selection stays the whole note', async () => {
    await page.keyboard.press('Control+a');
    await scrollTo('p5000');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const shown = await page.evaluate(() => {
      const block = document.querySelector('[data-block-id="p5000"]')!;
      return getSelection()!.containsNode(block, true);
    });
    expect(shown).toBe(true);
    expect(await skipped(`p${FAR}`)).toBe(true);
    await page.screenshot({ path: artifactPath('editor-groups-select-all.png') });
    const s = await state(page);
    expect(s.selection).toEqual(wholeNote);
    await page.keyboard.press('Delete');
    expect(texts(await state(page))).toEqual(['']);
    await undoAll(1);
    await expectOriginal();
  });

  test('find in the page reaches a word in a skipped group, and the caret follows it', async () => {
    expect(await skipped(`p${FAR}`)).toBe(true);
    // The page's own search (as its find bar runs it), which does not scroll or draw first.
    expect(await page.evaluate((word) => (window as unknown as { find(text: string): boolean }).find(word), FAR_WORD)).toBe(true);
    const s = await state(page);
    const at = originalTexts[FAR].indexOf(FAR_WORD);
    expect(s.selection).toEqual({ anchor: { blockId: `p${FAR}`, offset: at }, head: { blockId: `p${FAR}`, offset: at + FAR_WORD.length }, isCollapsed: false });
    expect(await skipped(`p${FAR}`)).toBe(false);
    await page.keyboard.type('Q');
    expect((await state(page)).doc.blocks[FAR].content[0].text).toBe(`Paragraph ${FAR} names Q once.`);
    await undoAll(1);
    await expectOriginal();
  });

  test('folding a section that crosses into the next group hides its members there too; undo unfolds it', async () => {
    const [, firstOfNext] = await boundaryAfter(`p${SECTION}`);
    const end = Number(firstOfNext.slice(1)) + 3;
    await scrollTo(`p${SECTION}`);
    await page.evaluate(
      ([from, to, length]) => window.harness.editor.updateSelection({ anchor: { blockId: from, offset: 0 }, head: { blockId: to, offset: length }, isCollapsed: false }),
      [`p${SECTION}`, `p${end}`, originalTexts[end].length] as const,
    );
    await page.keyboard.press('Control+.');
    const s = await state(page);
    expect(s.doc.blocks[SECTION].attrs.collapsed).toBe(true);
    const shown = await page.evaluate(
      ([from, to]) =>
        Array.from({ length: to - from + 1 }, (_, i) => {
          const el = document.querySelector<HTMLElement>(`[data-block-id="p${from + i}"]`)!;
          return el.classList.contains('kov-block-collapsed') ? el.textContent : el.style.display;
        }),
      [SECTION, end + 1] as const,
    );
    expect(shown[0]).toMatch(new RegExp(`^▸A section across two groups · Paragraph 96 .*…${end - SECTION + 1} blocks$`));
    expect(shown.slice(1)).toEqual([...Array(end - SECTION).fill('none'), '']);
    await page.screenshot({ path: artifactPath('editor-groups-folded.png') });
    await undoAll(1);
    await expectOriginal();
    expect(await page.evaluate((id) => document.querySelector<HTMLElement>(`[data-block-id="${id}"]`)!.style.display, firstOfNext)).toBe('');
  });
});

describe('copying a whole 10,000-block note', { timeout: 120_000 }, () => {
  // Checklist rows, folded and multi-line blocks in groups far from the view.
  const mixed = original.map((b, i) => {
    if (i === 5001) return block(b.id, 'todo-item', 'A task far down', { checked: true });
    if (i === 5002) return block(b.id, 'todo-item', 'Another task', { checked: false });
    if (i === 8000) return block(b.id, 'heading', 'Folded', { level: 3, collapsed: true, summary: 'Two hidden', collapseGroupIds: ['p8001', 'p8002'] });
    if (i === 8001 || i === 8002) return block(b.id, 'paragraph', `Hidden ${i}`, { collapseGroupLeader: 'p8000' });
    if (i === 9000) return block(b.id, 'code', 'let a = 1;\nlet b = 2;');
    return b;
  });

  /** The text the page itself selects in the whole note drawn in full. */
  const pageText = () =>
    page.evaluate(() => {
      const all = document.createElement('style');
      all.textContent = '.kov-block-group { content-visibility: visible !important; }';
      document.head.append(all);
      const selection = getSelection()!;
      const ranges = Array.from({ length: selection.rangeCount }, (_, i) => selection.getRangeAt(i));
      selection.selectAllChildren(document.getElementById('editable')!);
      const text = selection.toString();
      selection.removeAllRanges();
      for (const range of ranges) selection.addRange(range);
      all.remove();
      return text;
    });

  test.each([
    ['copy', 'Control+c', mixed.length],
    ['cut', 'Control+x', 1],
  ])('select all then %s puts the whole text on the clipboard, as the page copies it drawn in full', async (_name, key, blocksAfter) => {
    await load(page, documentOf(...mixed), caret('p0', 0));
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await page.keyboard.press('Control+a');
    await page.keyboard.press(key);
    const s = await state(page);
    expect(s.doc.blocks).toHaveLength(blocksAfter);
    const clipboard = await page.evaluate(async () => {
      const [item] = await navigator.clipboard.read();
      return { text: await (await item.getType('text/plain')).text(), html: await (await item.getType('text/html')).text() };
    });
    expect(clipboard.text).toContain('A task far down\n\nAnother task\n');
    expect(clipboard.text).not.toContain('Hidden 8001');
    await page.evaluate(() => window.harness.editor.undo());
    expect((await state(page)).doc.blocks).toEqual(mixed);
    expect(clipboard.text).toBe(await pageText());
    const html = await page.evaluate((markup) => {
      const holder = document.createElement('div');
      holder.innerHTML = markup;
      return { ids: Array.from(holder.querySelectorAll(':scope > [data-block-id]'), (el) => el.getAttribute('data-block-id')), groups: holder.querySelectorAll('.kov-block-group').length };
    }, clipboard.html);
    expect(html.groups).toBe(0);
    expect(html.ids).toEqual(mixed.map((b) => b.id).filter((id) => !['p8000', 'p8001', 'p8002'].includes(id)));
  });
});

describe('a 50,000-paragraph note', { timeout: 180_000 }, () => {
  const size = 50_000;
  const paragraphs = Array.from({ length: size }, (_, i) => block(`q${i}`, 'paragraph', `Paragraph ${i} of a very long note.`));

  test('select all then typing a letter leaves that letter alone; undo brings back every paragraph', async () => {
    await load(page, documentOf(...paragraphs), caret('q0', 0));
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await page.keyboard.press('Control+a');
    await page.keyboard.type('w');
    let s = await state(page);
    expect(texts(s)).toEqual(['w']);
    expectCaret(s, 'q0', 1);
    expect(await page.evaluate(() => document.querySelectorAll('#editable .kov-block').length)).toBe(1);
    await page.keyboard.press('Control+z');
    s = await state(page);
    expect(s.doc.blocks).toEqual(paragraphs);
    expect(s.selection).toEqual({
      anchor: { blockId: 'q0', offset: 0 },
      head: { blockId: `q${size - 1}`, offset: paragraphs[size - 1].content[0].text.length },
      isCollapsed: false,
    });
    const drawn = await page.evaluate(() => Array.from(document.querySelectorAll('#editable > .kov-block-group > .kov-block'), (el) => el.getAttribute('data-block-id')));
    expect(drawn).toEqual(paragraphs.map((b) => b.id));
    await page.screenshot({ path: artifactPath('editor-groups-50000-undone.png') });
    await page.keyboard.press('Control+Shift+z');
    expect(texts(await state(page))).toEqual(['w']);
  });
});

describe('a short note', () => {
  test('keeps its blocks as the editable element children', async () => {
    await load(page, documentOf(block('a', 'paragraph', 'One'), block('b', 'heading', 'Two', { level: 2 })), caret('a', 0));
    expect(await page.evaluate(() => Array.from(document.getElementById('editable')!.children, (el) => el.getAttribute('data-block-id')))).toEqual(['a', 'b']);
  });
});
