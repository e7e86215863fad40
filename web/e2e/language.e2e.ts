import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { collectPageErrors, launchBrowser } from './support/browser';
import { freshEmail, submitConnectPage, TEST_PASSWORD } from './support/accounts';
import { saveNoteThroughApi } from './support/notes';

// Every word a new user sees is Russian: the test walks the screens against a
// real kov-server, reads each one's visible text and the names, hints and
// placeholders it gives, and fails on any word in Latin letters that is not a
// name the product keeps (Kov, Yandex Disk), an email address or the user's
// own writing (the note's text, which is left out).

const gateway = inject('gatewayOrigin');
const skipReason = 'needs build/bin/kov-server (not built yet), so there is no gateway to test against';
if (!gateway) console.warn(`language.e2e: skipped: ${skipReason}`);

/** Latin words allowed on screen: the product's and the storage provider's names, heading levels, key names. */
const ALLOWED = new Set(['Kov', 'Yandex', 'Disk', 'H1', 'H2', 'H3', 'Ctrl', 'Shift', 'Alt', 'Enter', 'Esc', 'Tab']);

/** The Latin words a page shows outside the note's text and form fields, each with where it stands. */
function latinWordsOnScreen(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const found: string[] = [];
    const visible = (element: Element) => {
      if (!element.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) return false;
      const box = element.getBoundingClientRect();
      return box.bottom > 0 && box.right > 0 && box.width > 0;
    };
    const userText = (element: Element) => element.closest('[contenteditable="true"], .kov-editable, textarea, input') !== null;
    const take = (text: string, where: string) => {
      // Email addresses, and the letter a shortcut names ("Ctrl+B"), are not words.
      const cleaned = text.replace(/[\w.+-]+@[\w-]+(\.[\w-]+)+/g, ' ').replace(/\+[A-Z.]\b/g, ' ');
      for (const word of cleaned.match(/[A-Za-z][A-Za-z0-9]*/g) ?? []) found.push(`${word} (${where.slice(0, 60)})`);
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      // The chart library measures its labels in a span of its own, off the page.
      if (!parent || parent.closest('script, style, svg, #recharts_measurement_span') || userText(parent) || !visible(parent)) continue;
      take(node.textContent ?? '', node.textContent ?? '');
    }
    for (const element of document.body.querySelectorAll('[aria-label], [title], [placeholder], [alt], [aria-description]')) {
      if (!visible(element) || element.closest('.kov-editable')) continue;
      for (const name of ['aria-label', 'title', 'placeholder', 'alt', 'aria-description']) {
        const value = element.getAttribute(name);
        if (value) take(value, `${name}="${value}"`);
      }
    }
    if (document.title) take(document.title, 'title');
    return found;
  });
}

const seen = new Map<string, string[]>();

/** The user's own name on screen: the account's address before "@", and its initial. */
let ownName: readonly string[] = [];

async function look(page: Page, screen: string): Promise<void> {
  const words = (await latinWordsOnScreen(page)).filter((entry) => {
    const word = entry.split(' ')[0]!;
    return !ALLOWED.has(word) && !ownName.some((part) => part.toLowerCase().includes(word.toLowerCase()));
  });
  seen.set(screen, words);
}

let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

describe.skipIf(!gateway)(`every screen speaks Russian${gateway ? '' : ` (skipped: ${skipReason})`}`, () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1440, height: 960 } });
    page = await context.newPage();
    errors = collectPageErrors(page);
  });
  afterAll(async () => {
    await context?.close();
    await browser?.close();
  });

  test('sign-in, the provider and connect pages, the workspace and its menus, sheets, panels, statistics and settings', async () => {
    const email = freshEmail('words');
    const local = email.split('@')[0]!;
    ownName = [local.charAt(0), ...local.split(/[^A-Za-z0-9]+/)];
    await page.goto(`${gateway}/`);
    await page.getByRole('button', { name: /Продолжить с Kov/ }).waitFor();
    await look(page, 'sign-in');

    await page.getByRole('button', { name: /Продолжить с Kov/ }).click();
    await page.waitForURL(/\/auth\/kov\/start\?/);
    await look(page, 'provider page');
    await page.locator('input[name="email"]').fill(email);
    await page.locator('input[name="password"]').fill(TEST_PASSWORD);
    await page.locator('button[name="mode"][value="register"]').click();
    await page.locator('[data-app-frame]').waitFor();
    await page.waitForTimeout(300);
    await look(page, 'workspace before the storage is connected');

    await page.goto(`${gateway}/api/auth/yandex/start`);
    await page.waitForURL(/\/auth\/yandex\/start/);
    await look(page, 'connect page');
    await submitConnectPage(page, email);

    await saveNoteThroughApi(page, 'words-note-1', 'Прогулка у реки', 'Вечером гуляли вдоль реки.\nРека была спокойная, вода тёплая.');
    await page.reload();
    await page.locator('[data-app-frame]').waitFor();
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.locator('aside.kov-drawer').waitFor();
    await look(page, 'drawer');
    await page.locator('aside.kov-drawer').getByRole('button', { name: /Прогулка у реки/ }).first().click();
    const editable = page.locator('.kov-editor-work-area .kov-editable');
    await editable.waitFor();
    await page.waitForTimeout(300);
    await look(page, 'workspace with a note');

    await editable.click({ button: 'right' });
    await page.getByRole('menu').waitFor();
    await look(page, 'right-click menu');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Форматирование' }).click();
    await page.getByRole('menu').waitFor();
    await look(page, 'format menu');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Маркер' }).click();
    await page.waitForTimeout(200);
    await look(page, 'marker colours');
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);

    await page.getByRole('button', { name: 'Детали заметки' }).click();
    await page.waitForTimeout(1500);
    await look(page, 'note details');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Отметить настроение' }).click();
    const tracker = page.getByRole('dialog', { name: 'Настроение' });
    await tracker.waitFor();
    await look(page, 'mood: state');
    await tracker.getByRole('button', { name: 'Дальше' }).click();
    await look(page, 'mood: now');
    await tracker.getByRole('button', { name: 'Дальше' }).click();
    await look(page, 'mood: today');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.locator('.kov-account-button').click();
    await page.getByRole('region', { name: 'Данные' }).waitFor();
    await look(page, 'settings');
    await page.keyboard.press('Escape');

    await page.evaluate(() => {
      history.pushState(history.state, '', '/statistics');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.getByRole('region', { name: 'Дни недели' }).waitFor({ timeout: 20_000 });
    await look(page, 'statistics');

    const offending = [...seen].filter(([, words]) => words.length > 0).map(([screen, words]) => `${screen}: ${words.join(', ')}`);
    expect(offending).toEqual([]);
    expect(seen.size).toBe(15);
    expect(errors).toEqual([]);
  });
});
