import { writeFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { artifactPath } from './support/browser';
import { useHarnessPage } from './support/editor-harness';
import { block, caret, documentOf, pointAt } from './harness/editor-fixtures';
import { loadUi, settle, uiState } from './harness/editor-ui-fixtures';
import type { TextRun } from '../core/model/types';

let page: Page;
useHarnessPage('editor-ui.html', 'uiHarness', (opened) => (page = opened), { context: { viewport: { width: 1000, height: 700 } } });

const range = (blockId: string, from: number, to: number, headId = blockId) => ({
  anchor: { blockId, offset: from },
  head: { blockId: headId, offset: to },
  isCollapsed: false,
});
const menu = () => page.getByRole('menu');
const marksOf = (runs: TextRun[]) => runs.map((r) => [r.text, r.marks.map((m) => m.type)]);

/** Waits until the floating panels' entry animations have ended, so boxes are measured at rest. */
async function animationsDone() {
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))));
}

async function rightClickAt(blockId: string, offset: number) {
  const { x, y } = await pointAt(page, blockId, offset);
  await page.mouse.click(x, y, { button: 'right' });
}

/** Drags the pointer from one text boundary to another. */
async function drag(from: [string, number], to: [string, number]) {
  const start = await pointAt(page, ...from);
  const end = await pointAt(page, ...to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps: 6 });
  await page.mouse.up();
}

describe('the context menu', () => {
  test('a right click at the window corner opens the menu 8 px inside both edges', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', 'Some text')), caret('a', 0));
    const footerTop = await page.locator('footer').evaluate((el) => el.getBoundingClientRect().top);
    await page.mouse.click(997, footerTop - 3, { button: 'right' });
    await animationsDone();
    const box = (await menu().boundingBox())!;
    expect(box.x + box.width).toBeCloseTo(1000 - 8, 0);
    expect(box.y + box.height).toBeCloseTo(700 - 8, 0);
    await page.screenshot({ path: artifactPath('editor-ui-context-menu-corner.png') });
    await page.keyboard.press('Escape');
    await expect.poll(() => menu().count()).toBe(0);
  });

  test('marks and block types from the menu act on the selection, which stays', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', 'Bold words here')), range('a', 0, 4));
    await rightClickAt('a', 2);
    await page.getByRole('menuitem', { name: 'Bold' }).click();
    await rightClickAt('a', 2);
    await page.getByRole('menuitem', { name: 'Heading 2' }).click();
    const s = await uiState(page);
    expect(s.doc.blocks[0].type).toBe('heading');
    expect(s.doc.blocks[0].attrs.level).toBe(2);
    expect(marksOf(s.doc.blocks[0].content)).toEqual([['Bold', ['bold']], [' words here', []]]);
    expect(s.selection).toEqual(range('a', 0, 4));
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-kov-editable'))).toBe('true');
    await page.keyboard.type('X');
    expect((await uiState(page)).doc.blocks[0].content.map((r) => r.text).join('')).toBe('X words here');
  });

  test('a selection across blocks disables the mark rows; block types still apply', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', 'First line'), block('b', 'paragraph', 'Second line')), range('a', 2, 3, 'b'));
    await rightClickAt('a', 4);
    const bold = page.getByRole('menuitem', { name: 'Bold' });
    expect(await bold.getAttribute('aria-disabled')).toBe('true');
    expect(await bold.getAttribute('data-active')).toBeNull();
    await bold.click({ force: true });
    expect(await menu().count()).toBe(1);
    await page.getByRole('menuitem', { name: 'Checklist' }).click();
    const s = await uiState(page);
    expect(s.doc.blocks.flatMap((b) => b.content.flatMap((r) => r.marks))).toEqual([]);
    expect(s.doc.blocks[0].type).toBe('todo-item');
  });

  test('the format button opens the Russian menu under itself', async () => {
    await page.setViewportSize({ width: 1000, height: 960 });
    await loadUi(page, documentOf(block('a', 'callout', 'Careful now', { variant: 'warning' })), range('a', 0, 7));
    const button = page.getByRole('button', { name: 'Форматирование' });
    await button.click();
    await animationsDone();
    const buttonBox = (await button.boundingBox())!;
    const box = (await menu().boundingBox())!;
    expect(box.y).toBeCloseTo(buttonBox.y + buttonBox.height + 8, 0);
    const warning = page.getByRole('menuitem', { name: 'Важно' });
    expect(await warning.textContent()).toContain('✓');
    await page.screenshot({ path: artifactPath('editor-ui-format-menu.png') });
    await page.getByRole('menuitem', { name: 'Курсив' }).click();
    const s = await uiState(page);
    expect(marksOf(s.doc.blocks[0].content)).toEqual([['Careful', ['italic']], [' now', []]]);
    await page.setViewportSize({ width: 1000, height: 700 });
  });
});

describe('the sheet', () => {
  test('marks and block types from the sheet, which stays open', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', 'Quoted words')), range('a', 0, 6));
    await page.getByRole('button', { name: 'Aa' }).click();
    const sheet = page.getByRole('dialog', { name: 'Оформление' });
    await sheet.getByRole('button', { name: 'Подчеркнутый' }).click();
    await sheet.getByRole('button', { name: 'Цитата' }).click();
    expect(await sheet.getByRole('button', { name: 'Цитата' }).getAttribute('aria-pressed')).toBe('true');
    expect(await sheet.textContent()).toContain('Сейчас: Цитата');
    await page.screenshot({ path: artifactPath('editor-ui-sheet-desktop.png') });
    await sheet.getByRole('button', { name: 'Цитата' }).click();
    const s = await uiState(page);
    expect(s.doc.blocks[0].type).toBe('paragraph');
    expect(marksOf(s.doc.blocks[0].content)).toEqual([['Quoted', ['underline']], [' words', []]]);
    await sheet.getByRole('button', { name: 'Закрыть' }).click();
    expect(await sheet.count()).toBe(0);
  });
});

test('the callout picker near the bottom of the window opens above its trigger', async () => {
  await loadUi(page, documentOf(block('a', 'paragraph', 'Plain')), caret('a', 2));
  const trigger = page.getByRole('button', { name: 'Низ' });
  await trigger.click();
  await animationsDone();
  const triggerBox = (await trigger.boundingBox())!;
  const panel = page.getByRole('menu', { name: 'Низ' });
  const box = (await panel.boundingBox())!;
  expect(box.y + box.height).toBeCloseTo(triggerBox.y - 8, 0);
  expect(box.x + box.width).toBeLessThanOrEqual(1000 - 8 + 0.5);
  await page.screenshot({ path: artifactPath('editor-ui-callout-above.png') });
  await page.getByRole('menuitemradio', { name: 'Tip' }).click();
  expect(await panel.count()).toBe(0);
  const s = await uiState(page);
  expect([s.doc.blocks[0].type, s.doc.blocks[0].attrs.variant]).toEqual(['callout', 'tip']);
  expect(await page.getByRole('button', { name: 'Блок: Совет' }).getAttribute('aria-pressed')).toBe('true');
});

describe('the highlighter', () => {
  const highlights = async () =>
    (await uiState(page)).doc.blocks[0].annotations.map((a) => [a.attrs.color, a.range.anchor.offset, a.range.head.offset]);

  test('at a caret a colour turns the mode on and a drawn stroke marks the text', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', 'The quick brown fox')), caret('a', 0));
    const marker = page.getByRole('button', { name: 'Маркер' });
    await marker.click();
    await page.getByRole('menuitemradio', { name: 'Маркер: Green' }).click();
    expect(await marker.getAttribute('aria-pressed')).toBe('true');
    expect(await page.locator('[data-kov-editable]').getAttribute('contenteditable')).toBe('false');
    await drag(['a', 4], ['a', 9]);
    expect(await highlights()).toEqual([['green', 4, 9]]);
    await marker.click();
    expect(await marker.getAttribute('aria-pressed')).toBe('false');
    expect(await page.getByRole('menuitemradio', { name: 'Маркер: Green' }).count()).toBe(0);
    expect(await page.locator('[data-kov-editable]').getAttribute('contenteditable')).toBe('true');
  });

  test('with a range a colour marks it at once; the eraser erases it', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', 'The quick brown fox')), range('a', 4, 15));
    const marker = page.getByRole('button', { name: 'Маркер' });
    await marker.click();
    await page.getByRole('menuitemradio', { name: 'Маркер: Pink' }).click();
    expect(await highlights()).toEqual([['pink', 4, 15]]);
    expect((await uiState(page)).highlight).toEqual({ active: false, color: 'pink' });
    await page.screenshot({ path: artifactPath('editor-ui-highlight.png') });

    await page.evaluate((selection) => window.uiHarness.select(selection), range('a', 6, 10));
    await marker.click();
    await page.getByRole('menuitemradio', { name: 'Маркер: Ластик' }).click();
    expect(await highlights()).toEqual([
      ['pink', 4, 6],
      ['pink', 10, 15],
    ]);
    expect((await uiState(page)).highlight).toEqual({ active: false, color: 'eraser' });
  });
});

test('a hovered note link shows its card with the preview; "Open note" navigates', async () => {
  const link = { type: 'noteLink', attrs: { noteId: 'note-plans', noteTitle: 'Planning' } };
  await loadUi(page, documentOf(block('a', 'paragraph', [{ text: 'See ', marks: [] }, { text: 'Planning', marks: [link] }, { text: ' now', marks: [] }])), caret('a', 0));
  const anchor = await pointAt(page, 'a', 6);
  await page.mouse.move(anchor.x, anchor.y);
  const card = page.locator('.kov-note-preview');
  await card.waitFor();
  await expect.poll(() => card.textContent()).toContain('Seeds, soil');
  await animationsDone();
  expect(await card.textContent()).toContain('Planning for May');
  const linkBox = (await page.locator('.kov-note-link').boundingBox())!;
  const cardBox = (await card.boundingBox())!;
  expect(cardBox.y).toBeCloseTo(linkBox.y + linkBox.height + 6, 0);
  await page.screenshot({ path: artifactPath('editor-ui-note-card.png') });
  await card.getByRole('button', { name: 'Open note' }).hover();
  await page.mouse.down();
  await page.mouse.up();
  expect(await page.evaluate(() => window.uiHarness.navigated)).toEqual(['note-plans']);
  await page.mouse.move(5, 690);
  await card.waitFor({ state: 'detached' });
});

describe('the "[[" list', () => {
  test('Enter links the chosen note', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', '')), caret('a', 0));
    await page.keyboard.type('see [[Pl');
    const list = page.getByRole('listbox', { name: 'Link to note' });
    await list.waitFor();
    expect(await list.getByRole('option').allTextContents()).toEqual(['📄Plugin System', '📄Planning']);
    await page.screenshot({ path: artifactPath('editor-ui-link-list.png') });
    await page.keyboard.press('ArrowDown');
    expect(await list.getByRole('option', { name: 'Planning' }).getAttribute('aria-selected')).toBe('true');
    await page.keyboard.press('Enter');
    await list.waitFor({ state: 'detached' });
    const s = await uiState(page);
    expect(s.doc.blocks[0].content.map((r) => [r.text, r.marks.map((m) => m.attrs?.noteId ?? m.type)])).toEqual([
      ['see ', []],
      ['Planning', ['note-plans']],
    ]);
  });

  test('a mouse press on a row links that note and keeps the caret in the text', async () => {
    await loadUi(page, documentOf(block('a', 'paragraph', '')), caret('a', 0));
    await page.keyboard.type('[[Dia');
    await page.getByRole('option', { name: 'Diary' }).click();
    await page.keyboard.type('!');
    const s = await uiState(page);
    expect(s.doc.blocks[0].content.map((r) => r.text).join('')).toBe('Diary!');
    expect(s.doc.blocks[0].content[0].marks[0]).toMatchObject({ type: 'noteLink', attrs: { noteId: 'note-diary' } });
  });
});

test('Ctrl+Shift+S strikes the selection through and the page never sees the key', async () => {
  await loadUi(page, documentOf(block('a', 'paragraph', 'Strike me')), range('a', 0, 6));
  await page.evaluate(() => {
    (window as unknown as { savesSeen: number }).savesSeen = 0;
    window.addEventListener('keydown', (event) => {
      if (event.key.toLowerCase() === 's') (window as unknown as { savesSeen: number }).savesSeen++;
    });
  });
  await page.keyboard.press('Control+Shift+S');
  const s = await uiState(page);
  expect(marksOf(s.doc.blocks[0].content)).toEqual([['Strike', ['strikethrough']], [' me', []]]);
  expect(await page.evaluate(() => (window as unknown as { savesSeen: number }).savesSeen)).toBe(0);
  await page.keyboard.press('Control+Shift+S');
  expect(marksOf((await uiState(page)).doc.blocks[0].content)).toEqual([['Strike me', []]]);
});

test('a keystroke re-renders only the views that read the changed state', async () => {
  await loadUi(page, documentOf(block('a', 'paragraph', 'Start')), caret('a', 5));
  await page.evaluate(() => window.uiHarness.resetRenders());
  const keys = 'typing twenty chars!';
  for (const key of keys) {
    await page.keyboard.type(key);
    await settle(page);
  }
  // Document reports arrive in transitions; let them land before reading.
  await page.waitForTimeout(50);
  const renders = await page.evaluate(() => ({ ...window.uiHarness.renders }));
  const perKey = Object.fromEntries(['workspace', 'surface', 'status', 'format-button', 'marker', 'callout-picker'].map((id) => [id, (renders[id] ?? 0) / keys.length]));
  writeFileSync(artifactPath('editor-ui-renders-per-keystroke.json'), JSON.stringify({ keystrokes: keys.length, renders, perKey }, null, 2));
  console.log('renders per keystroke', perKey);
  expect((await uiState(page)).doc.blocks[0].content[0].text).toBe(`Start${keys}`);
  expect(perKey).toEqual({ workspace: 0, surface: 0, status: 1, 'format-button': 0, marker: 0, 'callout-picker': 0 });
});
