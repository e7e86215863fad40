import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { KOV_SERVER_BINARY, startGateway, type Gateway } from './support/gateway';

// The writing reminder at 21:00 UTC: a kov-server of its own whose clock
// starts half a minute before, and a browser in UTC that switches the
// reminder on in Settings and then sees the toast whose "Написать" opens the
// note of today.

const available = existsSync(KOV_SERVER_BINARY);
const today = new Date().toISOString().slice(0, 10);

let gateway: Gateway | null = null;
let dataDir = '';
let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

describe.skipIf(!available)('the writing reminder', () => {
  beforeAll(async () => {
    dataDir = mkdtempSync(path.join(tmpdir(), 'kov-e2e-reminder-'));
    gateway = await startGateway({ dataDir, env: { KOV_CLOCK_START: `${today}T20:59:30Z` }, logName: 'e2e-kov-server-reminder.log' });
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1280, height: 900 }, timezoneId: 'UTC' });
    ({ page } = await signedInWithStorage(context, gateway!.origin));
    errors = collectPageErrors(page);
    await page.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
  });
  afterAll(async () => {
    expect(errors).toEqual([]);
    await context?.close();
    await browser?.close();
    gateway?.child.kill('SIGTERM');
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  test('switched on in Settings → "Напоминание", it comes at 21:00 and "Написать" opens the note of today', async () => {
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.locator('.kov-account-button').click();
    const section = page.getByRole('region', { name: 'Напоминание' });
    await section.getByRole('checkbox', { name: 'Напоминать записать день' }).check();
    await section.getByLabel('Время').fill('21:00');
    await expect.poll(() => section.getByRole('button', { name: 'Пн' }).isEnabled()).toBe(true);
    await page.screenshot({ path: artifactPath('reminder-settings.png') });
    await page.getByRole('button', { name: 'Закрыть настройки' }).click();
    await page.keyboard.press('Escape');

    const toast = page.locator('.kov-toast').filter({ hasText: 'Пора записать день' });
    await toast.waitFor({ timeout: 45_000 });
    await page.screenshot({ path: artifactPath('reminder-toast.png') });
    await toast.getByRole('button', { name: 'Написать' }).click();
    await expect.poll(() => page.locator('.kov-title-field').inputValue(), { timeout: 10_000 }).toMatch(/^\d{1,2} [а-я]+, [а-я]+$/);
  });
});
