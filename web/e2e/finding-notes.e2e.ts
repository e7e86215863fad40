// Finding notes in a browser against a real kov-server: search as one types
// (a word found by its beginning and another by an entity's name, the found
// words marked in the cards' previews, taken around a word far into a long
// note); "Перейти к заметке" and the app's shortcuts by keyboard only; the
// oldest of many notes opened by its address without paging the list.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { buildNoteContent } from '../api/storage/note-envelope';
import { createBlock, createDocument } from '../core/model/document';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';

const gateway = inject('gatewayOrigin');
let browser: Browser;
let page: Page;
let errors: string[];

const drawer = () => page.locator('aside.kov-drawer');
const card = (id: string) => drawer().locator(`[data-note-id="${id}"]`);
const marksOf = (id: string) => card(id).locator('mark').allInnerTexts();

/** Saves a note of paragraphs (and entities) through the storage service as the page's user. */
async function seed(id: string, title: string, paragraphs: string[], entities: { id: string; name: string; type: 'person' }[] = []) {
  const doc = createDocument(paragraphs.map((text) => createBlock('paragraph', [{ text, marks: [] }])), id);
  const body = JSON.stringify({ title, content: buildNoteContent(doc, entities) });
  const status = await page.evaluate(
    async ({ id, body }) => {
      const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
      const answer = await fetch(`/api/notes/${id}`, {
        method: 'PUT',
        credentials: 'include',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens.accessToken}` },
        body,
      });
      return answer.status;
    },
    { id, body },
  );
  expect(status).toBe(200);
}

describe.skipIf(gateway === '')('finding notes', () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
    ({ page } = await signedInWithStorage(context, gateway));
    errors = collectPageErrors(page);
    await page.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
  });

  afterAll(async () => {
    await browser?.close();
  });

  test('a begun word and an entity name find their notes, the found words marked', async () => {
    const filler = 'обычный день без особых событий '.repeat(12);
    await seed('long', 'Дневник', [filler, 'Вечером была долгожданная встреча с друзьями', filler]);
    await seed('short', 'Офис', ['Встреча в офисе, потом встречались ещё раз']);
    await seed('coffee', 'Утро', ['Кофе на кухне'], [{ id: 'oleg', name: 'Олег Петров', type: 'person' }]);
    await page.reload();
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.locator('aside[data-drawer-open="true"]').waitFor();
    const search = drawer().getByRole('searchbox', { name: 'Поиск' });

    await search.fill('встр');
    await expect.poll(() => marksOf('short')).toEqual(['Встреча', 'встречались']);
    await expect.poll(() => marksOf('long')).toEqual(['встреча']);
    const longPreview = await card('long').locator('p').nth(1).innerText();
    expect(longPreview.startsWith('…')).toBe(true);
    expect(longPreview).toContain('долгожданная встреча');
    await expect.poll(() => card('coffee').count()).toBe(0);
    await page.screenshot({ path: artifactPath('search-marks.png') });

    await search.fill('петр');
    await expect.poll(() => card('coffee').count()).toBe(1);
    await expect.poll(() => card('short').count()).toBe(0);
    await search.fill('');
    await expect.poll(() => card('short').locator('mark').count()).toBe(0);
    await expect.poll(() => card('coffee').count()).toBe(1);
    expect(errors).toEqual([]);
  });

  test('"Перейти к заметке", its commands and the shortcuts, by keyboard only', async () => {
    await seed('plan', 'План поездки', ['Билеты и гостиница']);
    await page.goto(gateway);
    await page.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
    const openId = () => new URL(page.url()).searchParams.get('noteId');
    const palette = page.getByRole('dialog', { name: 'Перейти к заметке' });
    const box = palette.getByRole('combobox', { name: 'Заметка или команда' });
    const options = () => palette.getByRole('option').allInnerTexts();

    await page.keyboard.press('Control+k');
    await box.waitFor();
    await page.keyboard.type('план по');
    await expect.poll(options).toEqual([expect.stringContaining('План поездки')]);
    await page.keyboard.press('Enter');
    await palette.waitFor({ state: 'detached' });
    await expect.poll(openId).toBe('plan');

    // Empty, the box starts with the notes opened lately; Ctrl+P opens it too.
    await page.keyboard.press('Control+p');
    await box.waitFor();
    await expect.poll(async () => (await options())[0]).toContain('План поездки');
    await page.keyboard.type('сочет');
    await expect.poll(options).toEqual([expect.stringContaining('Сочетания клавиш')]);
    await page.keyboard.press('Enter');
    const list = page.getByRole('dialog', { name: 'Сочетания клавиш' });
    await list.getByText('Ctrl+Alt+N').waitFor();
    await page.screenshot({ path: artifactPath('shortcut-list.png') });
    await page.keyboard.press('Escape');
    await list.waitFor({ state: 'detached' });

    await page.keyboard.press('Control+Shift+F');
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Поиск');
    await page.keyboard.press('Control+\\');
    await page.locator('aside[data-drawer-open="true"]').waitFor({ state: 'detached' });
    await page.keyboard.press('Control+\\');
    await page.locator('aside[data-drawer-open="true"]').waitFor();

    // Commands that open the sidebar's settings, the export control focused.
    await page.keyboard.press('Control+k');
    await box.waitFor();
    await page.keyboard.type('экспорт');
    await expect.poll(options).toEqual([expect.stringContaining('Экспорт')]);
    await page.keyboard.press('Enter');
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Экспортировать всё');
    await page.keyboard.press('Control+\\');
    await page.locator('aside[data-drawer-open="true"]').waitFor({ state: 'detached' });
    await page.keyboard.press('Control+k');
    await box.waitFor();
    await page.keyboard.type('настр');
    await page.keyboard.press('Enter');
    await drawer().getByRole('button', { name: 'Закрыть настройки' }).waitFor();

    await page.keyboard.press('Control+Alt+n');
    await expect.poll(openId).toBeNull();
    // What was typed into the box went nowhere else, though the note opened under it.
    const stored = await page.evaluate(async () => {
      const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
      const answer = await fetch('/api/notes/plan', { credentials: 'include', headers: { Authorization: `Bearer ${tokens.accessToken}` } });
      return ((await answer.json()) as { content: string }).content;
    });
    expect(stored).not.toContain('сочет');
    expect(errors).toEqual([]);
  });

  test('the oldest of many notes opens by its address without paging the list', async () => {
    const count = 45;
    for (let index = 0; index < count; index += 1) await seed(`old-${index}`, `Запись ${index}`, [`Текст записи номер ${index}`]);
    const pagesAsked: string[] = [];
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (/^(\/api)?\/notes$/.test(url.pathname) && url.searchParams.has('cursor')) pagesAsked.push(url.search);
    });
    await page.goto(`${gateway}/?noteId=old-0`);
    await expect.poll(() => page.locator('.kov-editor-work-area .kov-editable').innerText(), { timeout: 15_000 }).toContain('Текст записи номер 0');
    // Paging for it would start as soon as it is open; give it the time to show.
    await page.waitForTimeout(750);
    expect(new URL(page.url()).searchParams.get('noteId')).toBe('old-0');
    expect(pagesAsked).toEqual([]);
    expect(errors).toEqual([]);
  });
});
