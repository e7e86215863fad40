import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { KOV_SERVER_BINARY, startGateway, type Gateway } from './support/gateway';
import { saveNoteThroughApi, words } from './support/notes';

// The statistics page of a reader in Moscow (UTC + 3) who wrote at 01:30 at
// night, local time: a kov-server of its own whose clock starts at that
// moment, and a browser in that zone. The note belongs to the local day and
// hour, not to the UTC day before.

const ZONE = 'Europe/Moscow';
const MOSCOW_OFFSET_MS = 3 * 3_600_000;
const DAY_MS = 86_400_000;

/** Moscow's date now, and the instant that was (or will be) 01:30 on that date there: 22:30 UTC the day before. */
function moscowNight(): { localDay: string; utcDay: string; instant: string } {
  const localDay = new Date(Date.now() + MOSCOW_OFFSET_MS).toISOString().slice(0, 10);
  const utcDay = new Date(Date.parse(`${localDay}T00:00:00Z`) - DAY_MS).toISOString().slice(0, 10);
  return { localDay, utcDay, instant: `${utcDay}T22:30:00Z` };
}

const night = moscowNight();
const available = existsSync(KOV_SERVER_BINARY);

let gateway: Gateway | null = null;
let dataDir = '';
let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

const region = (name: string) => page.getByRole('region', { name, exact: true });
const tile = (name: string) => page.getByRole('group', { name, exact: true });
const calendarCell = (day: string) => region('Календарь').locator(`[data-day="${day}"]`);

async function openStatistics(): Promise<void> {
  await page.goto(`${gateway!.origin}/statistics`);
  await region('Дни недели').waitFor({ timeout: 20_000 });
}

describe.skipIf(!available)(`statistics in ${ZONE}, written at 01:30 local time`, () => {
  beforeAll(async () => {
    dataDir = mkdtempSync(path.join(tmpdir(), 'kov-e2e-zone-'));
    gateway = await startGateway({ dataDir, env: { KOV_CLOCK_START: night.instant }, logName: 'e2e-kov-server-zone.log' });
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1440, height: 960 }, timezoneId: ZONE });
    ({ page } = await signedInWithStorage(context, gateway!.origin));
    errors = collectPageErrors(page);
    await saveNoteThroughApi(page, 'note-night001', 'Ночью', words(40, 'ночь'));
  });
  afterAll(async () => {
    await context?.close();
    await browser?.close();
    gateway?.child.kill('SIGTERM');
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  test('the note counts for the local day, not the UTC day before', async () => {
    const asked: string[] = [];
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.pathname === '/stats/statistics') asked.push(url.searchParams.get('tz') ?? '');
    });
    await openStatistics();
    expect(asked.at(-1)).toBe(ZONE);
    expect(await calendarCell(night.localDay).getAttribute('aria-label')).toMatch(/: 1 заметка, 40 слов$/);
    expect(await calendarCell(night.utcDay).getAttribute('aria-label')).toMatch(/: 0 заметок, 0 слов$/);
    expect(await tile('Дни').textContent()).toContain('1 из 30');
    expect(errors).toEqual([]);
  });

  test('the hours are local: the peak is at 01:00, not 22:00', async () => {
    await page.getByRole('radio', { name: 'Сегодня' }).click();
    await region('По часам').waitFor();
    expect(await tile('Часы').textContent()).toContain('пик в 01:00');
    expect(await region('По часам').locator('figcaption').textContent()).toContain('пик в 01:00, 40 слов, 1 заметка');
    await page.waitForTimeout(900); // the chart's entry animation
    await page.screenshot({ path: artifactPath('statistics-zone-hours.png') });
  });

  test('a zone the server does not know is refused with a Russian message, which the error card shows', async () => {
    await page.route('**/stats/statistics?*', async (route) => {
      const url = new URL(route.request().url());
      url.searchParams.set('tz', 'Mars/Olympus_Mons');
      await route.continue({ url: url.toString() });
    });
    const answer = page.waitForResponse((response) => new URL(response.url()).pathname === '/stats/statistics');
    await page.goto(`${gateway!.origin}/statistics`);
    expect((await answer).status()).toBe(400);
    await page.getByRole('alert').waitFor({ timeout: 20_000 });
    expect(await page.getByRole('alert').textContent()).toContain('часового пояса');
    await page.unroute('**/stats/statistics?*');
    await page.getByRole('button', { name: 'Повторить' }).click();
    await region('Пульс периода').waitFor({ timeout: 20_000 });
  });
});
