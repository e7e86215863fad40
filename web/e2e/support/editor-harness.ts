import { afterAll, beforeAll, expect, inject } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { collectPageErrors, launchBrowser } from './browser';
import type { HarnessState } from '../harness/editor-fixtures';

/**
 * Opens the editor harness page in a fresh browser before the file's tests
 * (handing the page to `opened`) and closes it after them; the file fails if
 * the page threw anything meanwhile. `clipboard` grants clipboard access.
 */
export function useEditorHarness(opened: (page: Page) => void, options: { clipboard?: boolean } = {}): void {
  let browser: Browser;
  let errors: string[] = [];
  beforeAll(async () => {
    browser = await launchBrowser();
    const context = await browser.newContext();
    const origin = inject('harnessOrigin');
    if (options.clipboard) await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const page = await context.newPage();
    errors = collectPageErrors(page);
    await page.goto(`${origin}/e2e/harness/editor.html`);
    await page.waitForFunction(() => 'harness' in window);
    opened(page);
  });
  afterAll(async () => {
    await browser?.close();
    expect(errors).toEqual([]);
  });
}

/** The Editor's selection and the page's caret are both a caret at that position. */
export function expectCaret(s: HarnessState, blockId: string, offset: number): void {
  expect(s.selection).toEqual({ anchor: { blockId, offset }, head: { blockId, offset }, isCollapsed: true });
  expect(s.page).toEqual({ anchor: { blockId, offset }, head: { blockId, offset } });
}
