import { afterAll, beforeAll, expect, inject, test } from 'vitest';
import type { Browser } from 'playwright-core';
import { collectPageErrors, launchBrowser } from './support/browser';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

test('the page mounts the front end into #root without script errors', async () => {
  const page = await browser.newPage();
  const errors = collectPageErrors(page);
  await page.goto(`${inject('harnessOrigin')}/`);
  await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
  expect(await page.getAttribute('html', 'lang')).toBe('ru');
  expect(errors).toEqual([]);
  await page.close();
});
