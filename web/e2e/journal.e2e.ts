import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { entryDateLabel, entryDayLabel, todayNoteTitle } from '../lib/entry-dates';
import { dayTitle } from '../app/notes-list/timeline';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { KOV_SERVER_BINARY, startGateway, type Gateway } from './support/gateway';
import { saveNoteThroughApi } from './support/notes';

// A kov-server of its own: the shared one's registrations from one address are
// limited, and this file's account would be one too many.
const available = existsSync(KOV_SERVER_BINARY);
let server: Gateway | null = null;
let dataDir = '';
let gateway = '';
let browser: Browser;

beforeAll(async () => {
  if (!available) return;
  dataDir = mkdtempSync(path.join(tmpdir(), 'kov-e2e-journal-'));
  server = await startGateway({ dataDir, logName: 'e2e-kov-server-journal.log' });
  gateway = server!.origin;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

/** Noon of the local day `years` years before today (28 February for a leap day). */
function yearsBefore(years: number): Date {
  const now = new Date();
  const date = new Date(now.getFullYear() - years, now.getMonth(), now.getDate(), 12, 0);
  if (date.getMonth() !== now.getMonth()) date.setDate(0);
  return date;
}

function drawer(page: Page) {
  return page.getByRole('complementary', { name: 'Сайдбар' });
}

/** Opens the sidebar unless it is open already. */
async function openDrawer(page: Page) {
  const open = page.locator('aside[data-drawer-open="true"]');
  if ((await open.count()) === 0) await page.getByRole('button', { name: 'Список заметок' }).click();
  await open.waitFor();
}

describe.skipIf(!available)('The journal\'s days', () => {
  let context: BrowserContext;
  let page: Page;
  let errors: string[];

  beforeAll(async () => {
    context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    ({ page } = await signedInWithStorage(context, gateway));
    errors = collectPageErrors(page);
    await page.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
    await saveNoteThroughApi(page, 'journal-ago-1', 'Первый снег', 'Шёл снег весь день.', undefined, yearsBefore(1).toISOString());
    await saveNoteThroughApi(page, 'journal-ago-3', 'Поездка к морю', 'Волны и ветер.', undefined, yearsBefore(3).toISOString());
    await saveNoteThroughApi(page, 'journal-move', 'Запись, которую перенесут', 'Написано сегодня.');
    await page.reload();
    await page.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
  });

  afterAll(async () => {
    expect(errors).toEqual([]);
    await context?.close();
  });

  test('"В этот день" shows earlier years\' notes of today by year, and a click opens one', async () => {
    await openDrawer(page);
    const card = drawer(page).getByRole('region', { name: 'В этот день' });
    await card.waitFor({ timeout: 10_000 });
    await expect.poll(() => card.locator('.kov-on-this-day-year').allTextContents()).toEqual(['Год назад', '3 года назад']);
    await page.screenshot({ path: artifactPath('journal-on-this-day.png') });
    await card.getByRole('button', { name: /Поездка к морю/ }).click();
    await expect.poll(() => page.locator('.kov-title-field').inputValue()).toBe('Поездка к морю');
    await page.getByRole('button', { name: `Дата записи: ${entryDateLabel(yearsBefore(3))}. Изменить` }).waitFor();
  });

  test('changing an entry\'s date moves it to its new day in the timeline', async () => {
    await openDrawer(page);
    await drawer(page).getByText('Запись, которую перенесут', { exact: true }).click();
    await expect.poll(() => page.locator('.kov-title-field').inputValue()).toBe('Запись, которую перенесут');
    const november = new Date(new Date().getFullYear() - 1, 10, 10, 21, 15);
    await page.getByRole('button', { name: /^Дата записи: / }).click();
    const picker = page.getByRole('dialog', { name: 'Дата и время записи' });
    await picker.getByLabel('Дата и время').fill('2099-01-01T10:00');
    await picker.getByRole('button', { name: 'Готово' }).click();
    await picker.getByRole('alert').filter({ hasText: 'не может быть позже завтрашнего дня' }).waitFor();
    const year = november.getFullYear();
    await picker.getByLabel('Дата и время').fill(`${year}-11-10T21:15`);
    await picker.getByRole('button', { name: 'Готово' }).click();
    await page.getByRole('button', { name: `Дата записи: ${entryDateLabel(november)}. Изменить` }).waitFor();
    // Saved, then found under its new day (the list asks the server again when the sidebar opens).
    await expect
      .poll(async () => {
        const status = await page.evaluate(async () => {
          const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
          const answer = await fetch('/api/notes/journal-move', { headers: { Authorization: `Bearer ${tokens.accessToken}` } });
          return ((await answer.json()) as { entryDate?: string }).entryDate;
        });
        return status;
      }, { timeout: 10_000 })
      .toBe(november.toISOString());
    await openDrawer(page);
    const day = drawer(page).getByRole('region', { name: dayTitle(november, new Date()) });
    await day.getByText('Запись, которую перенесут', { exact: true }).waitFor({ timeout: 10_000 });
    await page.waitForTimeout(400); // the sidebar's slide, for the screenshot
    await page.screenshot({ path: artifactPath('journal-moved-entry.png') });
  });

  test('"Сегодня" creates the note of the day once, and opens the same note the second time (Alt+T)', async () => {
    await openDrawer(page);
    await drawer(page).getByRole('button', { name: 'Сегодня', exact: true }).click();
    const title = todayNoteTitle(new Date());
    await expect.poll(() => page.locator('.kov-title-field').inputValue()).toBe(title);
    await expect.poll(() => new URL(page.url()).searchParams.get('noteId'), { timeout: 10_000 }).not.toBeNull();
    const first = new URL(page.url()).searchParams.get('noteId');
    await openDrawer(page);
    await drawer(page).getByText('Поездка к морю', { exact: true }).last().click();
    await expect.poll(() => page.locator('.kov-title-field').inputValue()).toBe('Поездка к морю');
    await page.keyboard.press('Alt+t');
    await expect.poll(() => page.locator('.kov-title-field').inputValue()).toBe(title);
    expect(new URL(page.url()).searchParams.get('noteId')).toBe(first);
    await openDrawer(page);
    await expect.poll(() => drawer(page).getByText(title, { exact: true }).count()).toBe(1);
  });

  test('"Шаблоны" offers an empty note and the templates; a template starts the note with its headings', async () => {
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Шаблоны' }).click();
    const menu = page.getByRole('menu', { name: 'Новая заметка' });
    await menu.getByRole('menuitem', { name: 'Пустая заметка' }).waitFor();
    await menu.getByRole('menuitem', { name: 'Дневник дня' }).click();
    await page.locator('.kov-editor-work-area').getByText('Как прошёл день?').waitFor();
    await page.locator('.kov-editor-work-area').getByText('Что дальше').waitFor();
    await page.screenshot({ path: artifactPath('journal-template.png') });
    // The note is kept as a template of the user's own, offered from then on.
    await page.getByRole('button', { name: 'Шаблоны' }).click();
    await menu.getByRole('menuitem', { name: 'Сохранить как шаблон' }).click();
    await menu.getByLabel('Название шаблона').fill('Мой вечер');
    await menu.getByRole('button', { name: 'Сохранить шаблон' }).click();
    await menu.getByRole('status').filter({ hasText: 'Шаблон «Мой вечер» сохранён.' }).waitFor();
    await menu.getByRole('menuitem', { name: 'Мой вечер' }).waitFor();
    await page.keyboard.press('Escape');
  });

  test('statistics over all time: a calendar day\'s "Открыть заметки дня" shows that day\'s notes in the timeline', async () => {
    await openDrawer(page);
    await drawer(page).getByRole('button', { name: 'Открыть статистику' }).click();
    await page.getByRole('radio', { name: 'Всё время' }).click();
    const november = new Date(new Date().getFullYear() - 1, 10, 10);
    const day = `${november.getFullYear()}-11-10`;
    // All time begins with the oldest entry, three years ago.
    await page.locator(`[data-day="${day}"]`).click({ timeout: 15_000 });
    await page.locator(`[data-focus-day="${day}"]`).waitFor();
    await page.screenshot({ path: artifactPath('journal-statistics-all-time.png') });
    await page.getByRole('button', { name: 'Открыть заметки дня' }).click();
    const shown = drawer(page);
    await shown.getByRole('status').filter({ hasText: `Заметки за ${entryDayLabel(day)}` }).waitFor({ timeout: 10_000 });
    await expect.poll(() => shown.locator('.kov-on-this-day').count()).toBe(0);
    await shown.getByText('Запись, которую перенесут', { exact: true }).waitFor();
    await expect.poll(() => shown.getByText('Поездка к морю', { exact: true }).count()).toBe(0);
    await shown.getByRole('button', { name: 'Показать все' }).click();
    await shown.getByText('Поездка к морю', { exact: true }).last().waitFor();
  });
});
