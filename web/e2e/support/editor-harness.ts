import { afterAll, beforeAll, expect, inject } from 'vitest';
import type { Browser, BrowserContextOptions, Page } from 'playwright-core';
import { collectPageErrors, launchBrowser } from './browser';
import type { HarnessState } from '../harness/editor-fixtures';

/**
 * Opens a harness page (a path under /e2e/harness/) in a fresh browser before
 * the file's tests (handing the page to `opened`) and closes it after them; the
 * file fails if the page threw anything meanwhile. `ready` names the global the
 * page sets once it runs; `context` passes the browser context's options
 * (viewport, touch). `clipboard` grants clipboard access.
 */
export function useHarnessPage(
  path: string,
  ready: string,
  opened: (page: Page) => void,
  options: { clipboard?: boolean; context?: BrowserContextOptions } = {},
): void {
  let browser: Browser;
  let errors: string[] = [];
  beforeAll(async () => {
    browser = await launchBrowser();
    const context = await browser.newContext(options.context);
    const origin = inject('harnessOrigin');
    if (options.clipboard) await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const page = await context.newPage();
    errors = collectPageErrors(page);
    await page.goto(`${origin}/e2e/harness/${path}`);
    await page.waitForFunction((name) => name in window, ready);
    opened(page);
  });
  afterAll(async () => {
    await browser?.close();
    expect(errors).toEqual([]);
  });
}

/** Opens the engine's editor harness page (editor.html); see useHarnessPage. */
export function useEditorHarness(opened: (page: Page) => void, options: { clipboard?: boolean } = {}): void {
  useHarnessPage('editor.html', 'harness', opened, options);
}

/** The Editor's selection and the page's caret are both a caret at that position. */
export function expectCaret(s: HarnessState, blockId: string, offset: number): void {
  expect(s.selection).toEqual({ anchor: { blockId, offset }, head: { blockId, offset }, isCollapsed: true });
  expect(s.page).toEqual({ anchor: { blockId, offset }, head: { blockId, offset } });
}
