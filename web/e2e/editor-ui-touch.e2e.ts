import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { artifactPath } from './support/browser';
import { useHarnessPage } from './support/editor-harness';
import { block, documentOf, pointAt } from './harness/editor-fixtures';
import { loadUi, uiState } from './harness/editor-ui-fixtures';

let page: Page;
useHarnessPage('editor-ui.html', 'uiHarness', (opened) => (page = opened), {
  context: { viewport: { width: 390, height: 780 }, hasTouch: true, isMobile: true },
});

test('on a touch screen the sheet folds the block at the caret and unfolds it', async () => {
  await loadUi(page, documentOf(block('a', 'paragraph', 'A paragraph worth folding away'), block('b', 'paragraph', 'Next one')));
  expect(await page.evaluate(() => matchMedia('(pointer: coarse)').matches)).toBe(true);
  const start = await pointAt(page, 'a', 4);
  await page.touchscreen.tap(start.x, start.y);
  await page.getByRole('button', { name: 'Aa' }).tap();
  const sheet = page.getByRole('dialog', { name: 'Оформление' });
  await sheet.waitFor();
  await page.screenshot({ path: artifactPath('editor-ui-sheet-touch.png') });

  await sheet.getByRole('button', { name: 'Свернуть' }).tap();
  let s = await uiState(page);
  expect(s.doc.blocks.map((b) => b.attrs.collapsed ?? false)).toEqual([true, false]);
  expect(await page.locator('[data-block-id="a"]').getAttribute('class')).toContain('kov-block-collapsed');
  await page.screenshot({ path: artifactPath('editor-ui-sheet-touch-folded.png') });

  await sheet.getByRole('button', { name: 'Развернуть' }).tap();
  s = await uiState(page);
  expect(s.doc.blocks.map((b) => b.attrs.collapsed ?? false)).toEqual([false, false]);
  expect(await page.locator('[data-block-id="a"]').textContent()).toBe('A paragraph worth folding away');
  expect(await sheet.count()).toBe(1);
});
