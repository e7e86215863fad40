import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import type { Browser, BrowserContext, Page, Request } from 'playwright-core';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { signedInWithStorage } from './support/accounts';
import { saveNoteThroughApi, words } from './support/notes';

// The statistics page against a real kov-server: a new user writes three
// notes (two with a mood), opens the page from the workspace and looks at
// the month, a day in the calendar, today by the hour and other periods.

const gateway = inject('gatewayOrigin');
const skipReason = 'needs build/bin/kov-server (not built yet), so there is no gateway to test against';
if (!gateway) console.warn(`statistics.e2e: skipped: ${skipReason}`);

const CHUNK = /\/assets\/chunks\/StatisticsPage-[^/]+\.js$/;
// The browser's zone, which the page sends; statistics-zone.e2e.ts looks at another.
const ZONE = 'UTC';

let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];
const statsRequests: string[] = [];
const chunkRequests: string[] = [];

function isoDay(offsetDays: number): string {
  return new Date(Date.now() + offsetDays * 86_400_000).toISOString().slice(0, 10);
}

const region = (name: string) => page.getByRole('region', { name, exact: true });
const tile = (name: string) => page.getByRole('group', { name, exact: true });
const focusDay = () => region('Фокус дня').locator('[data-focus-day]').getAttribute('data-focus-day');

/** The least room between neighbouring day labels of a chart's x axis, in px (negative when they run into each other). */
async function xLabelRoom(chart: string): Promise<number> {
  const boxes = await region(chart)
    .locator('text.recharts-xAxis')
    .evaluateAll((labels) => labels.map((label) => label.getBoundingClientRect()).map((box) => [box.left, box.right] as const));
  expect(boxes.length).toBeGreaterThan(1);
  return Math.min(...boxes.slice(1).map(([left], index) => left - boxes[index]![1]));
}

/** The whole page in one picture: the page scrolls inside the frame, so the viewport grows to its height for the shot. */
async function screenshotWholePage(name: string): Promise<void> {
  const size = page.viewportSize()!;
  const height = await page.locator('[data-statistics-screen] > div:last-child').evaluate((element) => element.scrollHeight + 56);
  await page.setViewportSize({ width: size.width, height: Math.max(size.height, height) });
  await page.waitForTimeout(500);
  await page.screenshot({ path: artifactPath(name) });
  await page.setViewportSize(size);
}

/** Opens the statistics view the way the address does: a history entry and its navigation event, no reload. */
async function openStatistics(): Promise<void> {
  await page.evaluate(() => {
    history.pushState(history.state, '', '/statistics');
    dispatchEvent(new PopStateEvent('popstate'));
  });
  // The report view draws its heavy parts in turns; the weekday card is among the last.
  await region('Дни недели').waitFor({ timeout: 20_000 });
}

describe.skipIf(!gateway)(`the statistics page against kov-server${gateway ? '' : ` (skipped: ${skipReason})`}`, () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1440, height: 960 }, timezoneId: ZONE });
    context.on('request', (request: Request) => {
      const url = new URL(request.url());
      if (url.pathname === '/stats/statistics') statsRequests.push(url.search);
      if (CHUNK.test(url.pathname)) chunkRequests.push(url.pathname);
    });
    ({ page } = await signedInWithStorage(context, gateway));
    errors = collectPageErrors(page);
    await saveNoteThroughApi(page, 'note-stats001', 'Утро', words(120, 'утро'), { value: 80, label: 'good', recordedAt: new Date().toISOString(), activity: 'Чтение' });
    await saveNoteThroughApi(page, 'note-stats002', 'Вечер', words(30, 'вечер'), { value: 35, label: 'bad', recordedAt: `${isoDay(-3)}T18:00:00.000Z`, activity: 'Работа' });
    await saveNoteThroughApi(page, 'note-stats003', 'Заметка', words(10, 'слово'));
  });
  afterAll(async () => {
    await context?.close();
    await browser?.close();
  });

  test('the page and its charts come in their own file, fetched only when the page opens', async () => {
    await page.goto(`${gateway}/`);
    await page.locator('[data-app-frame]').waitFor();
    // The notifications stream stays open, so the network never goes idle: wait for the frame to settle.
    await page.waitForTimeout(1500);
    expect(chunkRequests).toEqual([]);
    await openStatistics();
    expect(chunkRequests).toHaveLength(1);
  });

  test('the month: tiles with the real figures, every card and the charts', async () => {
    const today = isoDay(0);
    expect(statsRequests.at(-1)).toBe(`?from=${isoDay(-29)}&to=${today}&tz=${ZONE}`);
    await expect.poll(() => page.getByRole('radio', { name: '30 дней' }).getAttribute('aria-checked')).toBe('true');
    expect(await tile('Заметки').textContent()).toContain('3');
    expect((await tile('Слова').textContent())?.replace(/\s/g, ' ')).toContain('160');
    expect(await tile('Дни').textContent()).toContain('1 из 30');
    expect(await tile('Настроение').textContent()).toContain('58/100');
    expect(await tile('Настроение').textContent()).toContain('2 отметки');
    for (const chart of ['Слова', 'Заметки', 'Настроение']) {
      // A chart is drawn layer by layer; its reference lines come last.
      await region(chart).locator('svg.recharts-surface .recharts-reference-line').first().waitFor({ state: 'attached' });
    }
    // Thirty days in a half-width card: the labels are thinned so that none runs into the next.
    for (const chart of ['Слова', 'Заметки']) expect(await xLabelRoom(chart)).toBeGreaterThanOrEqual(10);
    expect(await region('Контекст настроения').textContent()).toContain('Чтение');
    expect(await region('Календарь').getByRole('button').count()).toBe(30);
    expect(await focusDay()).toBe(today);
    expect(await region('Фокус дня').textContent()).toContain('Самый плотный день периода по словам.');
    await page.waitForTimeout(900); // the charts' entry animation
    await screenshotWholePage('statistics-30-days.png');
    expect(errors).toEqual([]);
  });

  test('a calendar day moves "Фокус дня" and the marker of every chart', async () => {
    const target = isoDay(-3);
    const marker = () => region('Слова').locator('figcaption').textContent();
    await region('Календарь').locator(`[data-day="${target}"]`).click();
    expect(await focusDay()).toBe(target);
    expect(await region('Календарь').locator(`[data-day="${target}"]`).getAttribute('aria-pressed')).toBe('true');
    expect(await region('Фокус дня').textContent()).toContain('Тихий день в выбранном периоде.');
    expect(await region('Фокус дня').textContent()).toContain('35/100');
    expect(await marker()).toContain('0 слов, 0 заметок');
    expect(await region('Настроение').locator('figcaption').textContent()).toContain('35 из 100');
    await page.screenshot({ path: artifactPath('statistics-calendar-focus.png'), clip: { x: 0, y: 0, width: 1440, height: 960 } });
  });

  test('"Сегодня" is the day view with the hours of today', async () => {
    await page.getByRole('radio', { name: 'Сегодня' }).click();
    await region('По часам').waitFor();
    expect(statsRequests.at(-1)).toBe(`?from=${isoDay(0)}&to=${isoDay(0)}&tz=${ZONE}`);
    expect(await page.getByText('Дневной срез по часам').count()).toBe(1);
    const hour = String(new Date().getUTCHours()).padStart(2, '0');
    expect(await tile('Часы').textContent()).toMatch(/[12] из 24/);
    expect(await tile('Часы').textContent()).toMatch(/пик в \d\d:00/);
    expect(await region('По часам').locator('figcaption').textContent()).toMatch(new RegExp(`пик в (${hour}|\\d\\d):00`));
    await region('По часам').locator('svg.recharts-surface').waitFor();
    await region('По часам').getByRole('button', { name: 'Заметки' }).click();
    expect(await region('По часам').getByRole('button', { name: 'Заметки' }).getAttribute('aria-pressed')).toBe('true');
    expect(await region('Календарь').count()).toBe(0);
    await page.waitForTimeout(900);
    await screenshotWholePage('statistics-today.png');
  });

  test('the period selector: 7 and 90 days, arrow keys, the range under it', async () => {
    await page.getByRole('radio', { name: '7 дней' }).click();
    await expect.poll(() => region('Календарь').getByRole('button').count(), { timeout: 15_000 }).toBe(7);
    expect(statsRequests.at(-1)).toBe(`?from=${isoDay(-6)}&to=${isoDay(0)}&tz=${ZONE}`);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    expect(await page.getByRole('radio', { name: '90 дней' }).getAttribute('aria-checked')).toBe('true');
    await expect.poll(() => region('Календарь').getByRole('button').count(), { timeout: 15_000 }).toBe(90);
    expect(await page.locator('[data-period-range]').textContent()).toContain(' – ');
    expect(errors).toEqual([]);
  });

  test('on a phone the page fits the width and the back button returns to the notes', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(400);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    expect(overflow).toBeLessThanOrEqual(0);
    await expect.poll(() => xLabelRoom('Слова')).toBeGreaterThanOrEqual(10);
    await screenshotWholePage('statistics-phone.png');
    await page.getByRole('button', { name: 'К заметкам' }).click();
    await expect.poll(() => new URL(page.url()).pathname).toBe('/');
    await page.setViewportSize({ width: 1440, height: 960 });
  });

  test('a 401 answer shows "Нужно войти заново." and "Повторить" asks again', async () => {
    let refused = 0;
    await page.route('**/stats/statistics?*', async (route) => {
      refused += 1;
      await route.fulfill({ status: 401, contentType: 'application/json', body: '{"error":"unauthorized","message":"Unauthorized"}' });
    });
    await page.goto(`${gateway}/statistics`);
    await page.getByRole('alert').waitFor({ timeout: 20_000 });
    expect(await page.getByRole('alert').textContent()).toContain('Нужно войти заново.');
    await page.screenshot({ path: artifactPath('statistics-401.png') });
    await page.unroute('**/stats/statistics?*');
    const before = refused;
    await page.getByRole('button', { name: 'Повторить' }).click();
    await region('Пульс периода').waitFor();
    expect(refused).toBe(before);
  });
});
