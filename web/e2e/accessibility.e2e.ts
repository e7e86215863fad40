import { writeFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { artifactPath, launchBrowser } from './support/browser';
import { freshEmail, submitConnectPage, TEST_PASSWORD } from './support/accounts';
import { seriousViolations, type AxeFinding } from './support/axe';
import { saveNoteThroughApi } from './support/notes';

// axe-core over the screens a new user meets, at the desktop and the phone
// size: no critical or serious violation on any of them.

const gateway = inject('gatewayOrigin');
const skipReason = 'needs build/bin/kov-server (not built yet), so there is no gateway to test against';
if (!gateway) console.warn(`accessibility.e2e: skipped: ${skipReason}`);

const found = new Map<string, AxeFinding[]>();

/**
 * Findings still open, by screen (without the size), rule and element: the
 * check fails on any other, and on one of these once it is gone, so the list
 * only shrinks. A note card's name is its title and preview while it shows
 * more; the settings header's name leaves out the avatar's initials; the
 * italic row's name is read apart from its glyph.
 */
const STILL_OPEN = new Set([
  'drawer label-content-name-mismatch .cursor-pointer',
  'settings label-content-name-mismatch button[title="Вернуться к списку"]',
  'right-click menu label-content-name-mismatch div[aria-label="Курсив Ctrl+I"]',
]);

function openFindings(size: string): string[] {
  return [...found]
    .filter(([screen]) => screen.startsWith(size))
    .flatMap(([screen, findings]) => findings.flatMap((f) => f.targets.map((target) => `${screen.slice(size.length + 1)} ${f.rule} ${target}`)));
}

async function check(page: Page, screen: string): Promise<void> {
  await page.waitForTimeout(250);
  found.set(screen, await seriousViolations(page));
}

let browser: Browser;

/** Walks the screens at one window size, naming each check after the size. */
async function walk(context: BrowserContext, size: string, phone: boolean): Promise<void> {
  const page = await context.newPage();
  const email = freshEmail('axe');
  await page.goto(`${gateway}/`);
  await page.getByRole('button', { name: /Продолжить с Kov/ }).waitFor();
  await check(page, `${size} sign-in`);
  await page.getByRole('button', { name: /Продолжить с Kov/ }).click();
  await page.waitForURL(/\/auth\/kov\/start\?/);
  await check(page, `${size} provider page`);
  await page.locator('input[name="email"]').fill(email);
  await page.locator('input[name="password"]').fill(TEST_PASSWORD);
  await page.locator('button[name="mode"][value="register"]').click();
  await page.locator('[data-app-frame]').waitFor();
  await page.goto(`${gateway}/api/auth/yandex/start`);
  await page.waitForURL(/\/auth\/yandex\/start/);
  await check(page, `${size} connect page`);
  await submitConnectPage(page, email);

  await saveNoteThroughApi(page, 'axe-note-1', 'Прогулка у реки', 'Вечером гуляли вдоль реки.\nРека была спокойная, вода тёплая.');
  await page.reload();
  await page.locator('[data-app-frame]').waitFor();
  await page.getByRole('button', { name: 'Список заметок' }).click();
  await page.locator('aside.kov-drawer').waitFor();
  await check(page, `${size} drawer`);
  await page.locator('aside.kov-drawer').getByRole('button', { name: /Прогулка у реки/ }).first().click();
  await page.locator('.kov-editor-work-area .kov-editable').waitFor();
  await check(page, `${size} workspace`);

  if (!phone) {
    await page.locator('.kov-editor-work-area .kov-editable').click({ button: 'right' });
    await page.getByRole('menu').waitFor();
    await check(page, `${size} right-click menu`);
    await page.keyboard.press('Escape');
  }
  await page.getByRole('button', { name: 'Детали заметки' }).click();
  await page.waitForTimeout(1200);
  await check(page, `${size} details`);
  await page.keyboard.press('Escape');

  await page.getByRole('button', { name: 'Отметить настроение' }).click();
  const tracker = page.getByRole('dialog', { name: 'Настроение' });
  await tracker.waitFor();
  await check(page, `${size} mood tracker`);
  await tracker.getByRole('button', { name: 'Дальше' }).click();
  await check(page, `${size} mood tracker, now`);
  await page.keyboard.press('Escape');

  await page.getByRole('button', { name: 'Список заметок' }).click();
  await page.locator('.kov-account-button').click();
  await page.getByRole('region', { name: 'Данные' }).waitFor();
  await check(page, `${size} settings`);
  await page.keyboard.press('Escape');

  await page.evaluate(() => {
    history.pushState(history.state, '', '/statistics');
    dispatchEvent(new PopStateEvent('popstate'));
  });
  await page.getByRole('region', { name: 'Дни недели' }).waitFor({ timeout: 20_000 });
  await check(page, `${size} statistics`);
  await page.close();
}

describe.skipIf(!gateway)(`accessibility of every screen${gateway ? '' : ` (skipped: ${skipReason})`}`, () => {
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    const counts = Object.fromEntries([...found].map(([screen, findings]) => [screen, findings.reduce((sum, f) => sum + f.targets.length, 0)]));
    writeFileSync(artifactPath('axe-findings.json'), JSON.stringify({ counts, found: Object.fromEntries(found) }, null, 2));
    await browser?.close();
  });

  test.each([
    ['1440×960', { width: 1440, height: 960 }, false],
    ['390×844', { width: 390, height: 844 }, true],
  ] as const)('at %s no screen has a critical or serious violation beyond the open list', async (size, viewport, phone) => {
    // The pages forbid inline scripts; the checker is put in by the test, so the context lets it in.
    const context = await browser.newContext({ viewport, hasTouch: phone, isMobile: phone, bypassCSP: true });
    await walk(context, size, phone);
    await context.close();
    const open = openFindings(size);
    expect(open.filter((finding) => !STILL_OPEN.has(finding))).toEqual([]);
    // A finding of the list that no size shows any more is taken off it.
    if (size === '390×844') {
      const everywhere = [...openFindings('1440×960'), ...open];
      expect([...STILL_OPEN].filter((finding) => !everywhere.includes(finding))).toEqual([]);
    }
  });
});
