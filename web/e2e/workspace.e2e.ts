import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { freshEmail, registerInApp, submitConnectPage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';

const gateway = inject('gatewayOrigin');
let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

const editor = () => page.locator('.kov-editor-work-area .kov-editable');
const saveDot = () => page.locator('.kov-save-dot');
const drawer = () => page.locator('aside.kov-drawer');

async function openNotes() {
  await page.getByRole('button', { name: 'Список заметок' }).click();
  await drawer().locator('[data-drawer-open="true"]').or(page.locator('aside[data-drawer-open="true"]')).waitFor();
}

async function closeNotes() {
  await page.getByRole('button', { name: 'Закрыть сайдбар' }).click();
  await page.locator('aside[data-drawer-open="false"]').waitFor();
}

/** Writes a new note: "+", the title, the body; waits until the save dot says "Saved". */
async function writeNote(title: string, body: string) {
  await page.getByRole('button', { name: 'Новая заметка' }).click();
  await page.getByPlaceholder('Название').fill(title);
  await editor().click();
  await page.keyboard.type(body);
  await page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
}

describe.skipIf(gateway === '')('the notes workspace in a browser', () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
    page = await context.newPage();
    errors = collectPageErrors(page);
    const email = freshEmail('workspace');
    await registerInApp(page, gateway, email);
    // A new user sees the storage card and connects from it.
    await page.getByRole('heading', { name: 'Yandex Disk' }).waitFor();
    await page.screenshot({ path: artifactPath('workspace-storage-card.png') });
    await page.getByRole('button', { name: 'Подключить Yandex Disk' }).click();
    await submitConnectPage(page, email);
    await editor().waitFor({ timeout: 15_000 });
  });

  afterAll(async () => {
    await browser?.close();
  });

  test('a note written is saved, found at the top after a reload, and by search in another word form', async () => {
    await editor().click();
    await page.getByPlaceholder('Название').fill('Поездка на море');
    await editor().click();
    await page.keyboard.type('Мы долго собирали чемоданы и наконец уехали.');
    await expect.poll(() => saveDot().getAttribute('data-save-state')).toBe('dirty');
    await page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
    expect(new URL(page.url()).searchParams.get('noteId')).toMatch(/^note-/);

    await page.reload();
    await editor().waitFor();
    await openNotes();
    const firstCard = drawer().getByRole('button', { name: 'Поездка на море' });
    await firstCard.waitFor();
    await page.screenshot({ path: artifactPath('workspace-list.png') });

    await drawer().getByRole('searchbox', { name: 'Поиск' }).fill('чемодан');
    await drawer().getByRole('button', { name: 'Поездка на море' }).waitFor();
    await drawer().getByRole('searchbox', { name: 'Поиск' }).fill('самолёт');
    await drawer().getByText('Ничего не найдено.').waitFor();
    await drawer().getByRole('searchbox', { name: 'Поиск' }).fill('');
    await closeNotes();
  });

  test('grouping by week and by month', async () => {
    await openNotes();
    await drawer().getByRole('button', { name: 'Дни' }).click();
    await page.getByRole('menu', { name: 'Группировка' }).getByRole('menuitem', { name: 'Недели' }).click();
    await drawer().getByRole('heading', { name: /^Неделя \d+$/ }).first().waitFor();
    await drawer().getByText(/^\d+ замет(ка|ки|ок)$/).first().waitFor();
    await drawer().getByRole('button', { name: 'Недели' }).click();
    await page.getByRole('menuitem', { name: 'Месяцы' }).click();
    const month = new Intl.DateTimeFormat('ru', { month: 'long' }).format(new Date());
    await drawer().getByRole('heading', { name: new RegExp(`^${month.charAt(0).toUpperCase()}${month.slice(1)} \\d{4}$`) }).waitFor();
    await page.screenshot({ path: artifactPath('workspace-months.png') });
    await drawer().getByRole('button', { name: 'Месяцы' }).click();
    await page.getByRole('menuitem', { name: 'Дни' }).click();
    await closeNotes();
  });

  test('a note opens from the address; back and forward move between two notes', async () => {
    await writeNote('Первая', 'текст первой');
    const first = new URL(page.url()).searchParams.get('noteId')!;
    await writeNote('Вторая', 'текст второй');
    const second = new URL(page.url()).searchParams.get('noteId')!;
    expect(second).not.toBe(first);

    await page.goto(`${gateway}/?noteId=${encodeURIComponent(first)}`);
    await expect.poll(() => page.getByPlaceholder('Название').inputValue(), { timeout: 10_000 }).toBe('Первая');

    await openNotes();
    await drawer().getByRole('button', { name: 'Вторая' }).click();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('Вторая');
    expect(new URL(page.url()).searchParams.get('noteId')).toBe(second);
    await page.goBack();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('Первая');
    await page.goForward();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('Вторая');
  });

  test('typed text survives a reload 150 ms later', async () => {
    await page.getByPlaceholder('Название').click();
    await editor().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' и ещё строка');
    await page.waitForTimeout(100);
    await page.reload();
    await editor().waitFor();
    await expect.poll(() => editor().innerText(), { timeout: 10_000 }).toContain('текст второй и ещё строка');
  });

  test('a note deleted from its card menu leaves the list', async () => {
    await writeNote('Удалить меня', 'временный текст');
    await openNotes();
    const card = drawer().getByRole('button', { name: 'Удалить меня' });
    await card.click({ button: 'right' });
    await page.getByRole('menu').getByRole('menuitem', { name: 'Удалить заметку' }).click();
    await card.waitFor({ state: 'detached' });
    await page.reload();
    await editor().waitFor();
    await openNotes();
    await drawer().getByRole('button', { name: 'Вторая' }).waitFor();
    expect(await drawer().getByRole('button', { name: 'Удалить меня' }).count()).toBe(0);
    expect(errors).toEqual([]);
  });
});
