import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { closeCardsWhenShown } from './support/cards';
import { saveNoteThroughApi } from './support/notes';

// The editor's habits in the app against a real kov-server, as a new user
// meets them: the editable's name and spelling, the menus by keyboard, a note
// created from "[[", and the notes linking to a note in its details.

const gateway = inject('gatewayOrigin');
let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

const editable = () => page.locator('.kov-editor-work-area .kov-editable');
const focused = () => page.evaluate(() => document.activeElement?.getAttribute('data-kov-editable') === 'true');
const focusedRow = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null);

async function api<T>(path: string, init: { method?: string; body?: unknown } = {}): Promise<{ status: number; body: T }> {
  return page.evaluate(
    async ({ path, init }) => {
      const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
      const answer = await fetch(path, {
        method: init.method ?? 'GET',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens.accessToken}` },
        body: init.body === undefined ? undefined : JSON.stringify(init.body),
      });
      return { status: answer.status, body: answer.status === 204 ? null : await answer.json() };
    },
    { path, init },
  ) as Promise<{ status: number; body: T }>;
}

/** Writes a new note: its title, then its text typed into the editor; waits for the autosave. */
async function newNote(title: string) {
  await page.getByRole('button', { name: 'Новая заметка' }).first().click();
  await page.getByPlaceholder('Название').fill(title);
  await editable().click();
}

const saved = () => page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });

beforeAll(async () => {
  if (gateway === '') return;
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: gateway });
  ({ page } = await signedInWithStorage(context, gateway));
  errors = collectPageErrors(page);
  closeCardsWhenShown(page);
  await editable().waitFor({ timeout: 15_000 });
});

afterAll(async () => {
  if (gateway !== '') expect(errors).toEqual([]);
  await browser?.close();
});

describe.skipIf(gateway === '')('the editor in the app', () => {
  test('the editable is a named text box that checks Russian spelling', async () => {
    const attributes = await editable().evaluate((el) => ({
      role: el.getAttribute('role'),
      label: el.getAttribute('aria-label'),
      multiline: el.getAttribute('aria-multiline'),
      spellcheck: (el as HTMLElement).spellcheck,
      lang: el.getAttribute('lang'),
    }));
    expect(attributes).toEqual({ role: 'textbox', label: 'Текст заметки', multiline: 'true', spellcheck: true, lang: 'ru' });
    expect(await page.getByRole('textbox', { name: 'Текст заметки' }).count()).toBe(1);
  });

  test('the format menu works from the keyboard: arrows, Home, End, Enter, and Escape back to the text', async () => {
    await newNote('Меню с клавиатуры');
    await page.keyboard.type('пункт списка');
    const button = page.getByRole('button', { name: 'Форматирование' });
    await button.focus();
    await page.keyboard.press('Enter');
    const menu = page.getByRole('menu');
    await menu.waitFor();
    const first = await focusedRow();
    expect(first).not.toBeNull();
    await page.keyboard.press('ArrowDown');
    expect(await focusedRow()).not.toBe(first);
    await page.keyboard.press('Home');
    expect(await focusedRow()).toBe(first);
    await page.keyboard.press('End');
    expect(await focusedRow()).toBe('Заметка');
    await page.keyboard.press('ArrowDown');
    expect(await focusedRow()).toBe(first);
    await page.keyboard.press('Escape');
    await expect.poll(() => menu.count()).toBe(0);
    expect(await focused()).toBe(true);

    await button.focus();
    await page.keyboard.press('Enter');
    await menu.waitFor();
    for (let i = 0; i < 40 && (await focusedRow()) !== 'Маркированный список'; i++) await page.keyboard.press('ArrowDown');
    await page.screenshot({ path: artifactPath('editor-habits-format-menu-keyboard.png') });
    await page.keyboard.press('Enter');
    await expect.poll(() => menu.count()).toBe(0);
    expect(await focused()).toBe(true);
    await expect.poll(() => page.locator('.kov-editable .kov-list-bullet').count()).toBe(1);
    await page.keyboard.type(' и дальше');
    expect(await page.locator('.kov-editable .kov-list-bullet').textContent()).toBe('пункт списка и дальше');
  });

  test('the menu key opens the editor menu on its first row; Escape gives the text its focus back', async () => {
    await editable().click();
    await page.keyboard.press('Shift+F10');
    const menu = page.getByRole('menu');
    await menu.waitFor();
    const first = await focusedRow();
    expect(first).not.toBeNull();
    await page.keyboard.press('End');
    expect(await focusedRow()).toBe('Разделитель');
    await page.keyboard.press('Escape');
    await expect.poll(() => menu.count()).toBe(0);
    expect(await focused()).toBe(true);
  });

  test('the marker menu opens from the keyboard on its first colour; Escape gives the text its focus back', async () => {
    const marker = page.getByRole('button', { name: 'Маркер' }).first();
    await marker.focus();
    await page.keyboard.press('Enter');
    const menu = page.getByRole('menu', { name: 'Маркер' });
    await menu.waitFor();
    expect(await focusedRow()).toBe('Маркер: Жёлтый');
    await page.keyboard.press('ArrowDown');
    expect(await focusedRow()).toBe('Маркер: Зелёный');
    await page.keyboard.press('End');
    expect(await focusedRow()).toBe('Маркер: Ластик');
    await page.keyboard.press('Escape');
    await expect.poll(() => menu.count()).toBe(0);
    expect(await focused()).toBe(true);
  });

  test('"[[" with a new title offers "Создать заметку «…»", which saves that note and links it; its details list the linking note', async () => {
    await saveNoteThroughApi(page, 'note-plan-q3', 'План на квартал', 'Цели и сроки.');
    await page.reload();
    await editable().waitFor({ timeout: 15_000 });
    await newNote('Встречи');
    await page.keyboard.type('Обсудить [[Бюджет отдела');
    const create = page.getByRole('option', { name: 'Создать заметку «Бюджет отдела»' });
    await create.waitFor();
    await page.screenshot({ path: artifactPath('editor-habits-create-note.png') });
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('.kov-editable .kov-note-link').allTextContents()).toEqual(['Бюджет отдела']);
    await page.keyboard.type(' и [[План на');
    await page.getByRole('option', { name: 'План на квартал' }).waitFor();
    expect(await page.getByRole('option', { name: /^Создать заметку/ }).count()).toBe(1);
    await page.keyboard.press('Enter');
    await page.keyboard.type(' до пятницы');
    await saved();
    expect(await page.locator('.kov-editable .kov-note-link').allTextContents()).toEqual(['Бюджет отдела', 'План на квартал']);

    const list = await api<{ notes: Array<{ id: string; title: string }> }>('/api/notes?limit=50');
    const budget = list.body.notes.find((note) => note.title === 'Бюджет отдела');
    expect(budget).toBeDefined();
    const linkId = await page.locator('.kov-editable .kov-note-link').first().getAttribute('data-note-id');
    expect(linkId).toBe(budget!.id);
    const budgetNote = await api<{ content: string }>(`/api/notes/${budget!.id}`);
    expect(budgetNote.status).toBe(200);
    const meeting = list.body.notes.find((note) => note.title === 'Встречи')!;
    const backlinks = await api<{ notes: Array<{ id: string }> }>('/api/notes/note-plan-q3/backlinks');
    expect(backlinks.body.notes.map((note) => note.id)).toEqual([meeting.id]);

    // The linked note's details show "Ссылки на эту заметку" with the note that links to it, which opens it.
    await page.locator('.kov-editable .kov-note-link', { hasText: 'План на квартал' }).click();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('План на квартал');
    await page.getByRole('button', { name: 'Детали заметки' }).first().click();
    const details = page.getByRole('dialog', { name: 'Детали' });
    const section = details.getByText('Ссылки на эту заметку');
    await section.waitFor();
    await page.screenshot({ path: artifactPath('editor-habits-backlinks.png') });
    await details.getByRole('button', { name: 'Открыть заметку со ссылкой Встречи' }).click();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('Встречи');
  });
});
