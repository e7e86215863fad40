// A note's history and the trash in a browser against a real kov-server: an
// older version restored and the restore undone; a deleted note brought back
// from the toast and from "Корзина"; notes deleted for good.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { buildNoteContent } from '../api/storage/note-envelope';
import { createBlock, createDocument } from '../core/model/document';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { saveNoteThroughApi } from './support/notes';

const gateway = inject('gatewayOrigin');
let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

const editor = () => page.locator('.kov-editor-work-area .kov-editable');
const drawer = () => page.locator('aside.kov-drawer');
const toast = (text: string) => page.getByRole('status').filter({ hasText: text });
const openNoteId = () => new URL(page.url()).searchParams.get('noteId');

/** A storage call with the page's signed-in user; answers the status and the body. */
async function storage(method: string, path: string, body?: unknown): Promise<{ status: number; body: unknown }> {
  return page.evaluate(
    async ({ method, path, body }) => {
      const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
      const answer = await fetch(`/api${path}`, {
        method,
        credentials: 'include',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens.accessToken}` },
        body: body === null ? undefined : JSON.stringify(body),
      });
      const text = await answer.text();
      return { status: answer.status, body: text === '' ? null : (JSON.parse(text) as unknown) };
    },
    { method, path, body: body ?? null },
  );
}

function content(id: string, text: string): string {
  return buildNoteContent(createDocument([createBlock('paragraph', [{ text, marks: [] }])], id));
}

async function openNote(id: string, text: string) {
  await page.goto(`${gateway}/?noteId=${id}`);
  await expect.poll(() => editor().innerText(), { timeout: 15_000 }).toContain(text);
}

async function deleteOpenNote() {
  await page.getByRole('button', { name: 'Детали заметки' }).click();
  await page.getByRole('dialog', { name: 'Детали' }).getByRole('button', { name: 'Удалить заметку' }).click();
  await toast('Заметка перемещена в корзину').waitFor();
}

async function openTrash() {
  await page.getByRole('button', { name: 'Список заметок' }).click();
  await page.locator('aside[data-drawer-open="true"]').waitFor();
  await drawer().getByRole('tab', { name: 'Корзина' }).click();
}

describe.skipIf(gateway === '')('history and trash in a browser', () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
    ({ page } = await signedInWithStorage(context, gateway));
    errors = collectPageErrors(page);
    page.on('dialog', (dialog) => void dialog.accept());
    await editor().waitFor({ timeout: 15_000 });
  });

  afterAll(async () => {
    await browser?.close();
  });

  test('an older version is restored beside the history, and "Отменить" brings the replaced one back', async () => {
    await saveNoteThroughApi(page, 'garden', 'Сад', 'Старый текст про яблони');
    // A text set aside in a conflict ends the writing session: the next save is a revision of its own.
    expect((await storage('POST', '/notes/garden/revisions', { title: 'Сад', content: content('garden', 'текст вкладки'), kind: 'conflict' })).status).toBe(201);
    expect((await storage('PUT', '/notes/garden', { title: 'Сад', content: content('garden', 'Новый текст про огород'), version: 1 })).status).toBe(200);
    await openNote('garden', 'Новый текст про огород');

    await page.getByRole('button', { name: 'История версий' }).click();
    const history = page.getByRole('dialog', { name: 'История версий' });
    const today = history.getByRole('region', { name: 'Сегодня' });
    await expect.poll(() => today.getByRole('button').count()).toBe(3);
    await today.getByRole('button').nth(2).click();
    const version = history.getByLabel('Выбранная версия');
    await version.locator('ins', { hasText: 'Старый' }).waitFor();
    await version.locator('del', { hasText: 'огород' }).waitFor();
    await page.screenshot({ path: artifactPath('history-compare.png') });

    await version.getByRole('button', { name: 'Восстановить эту версию' }).click();
    await history.waitFor({ state: 'detached' });
    await expect.poll(() => editor().innerText()).toContain('Старый текст про яблони');
    await toast('Версия восстановлена').waitFor();
    await page.screenshot({ path: artifactPath('history-restored.png') });
    expect(((await storage('GET', '/notes/garden')).body as { version: number }).version).toBe(3);

    await toast('Версия восстановлена').getByRole('button', { name: 'Отменить' }).click();
    await expect.poll(() => editor().innerText()).toContain('Новый текст про огород');
    const stored = (await storage('GET', '/notes/garden')).body as { version: number; content: string };
    expect(stored.version).toBe(4);
    expect(stored.content).toContain('Новый текст про огород');
    expect(errors).toEqual([]);
  });

  test('on a phone the history is a bottom sheet: the list, then the chosen version', async () => {
    // A phone with the desktop browser's signed-in state (no second sign-up).
    const state = await context.storageState();
    const phone = await browser.newContext({ storageState: state, viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const desktopPage = page;
    try {
      page = await phone.newPage();
      const phoneErrors = collectPageErrors(page);
      await page.goto(gateway);
      await editor().waitFor({ timeout: 15_000 });
      await saveNoteThroughApi(page, 'walk', 'Прогулка', 'Шли вдоль реки');
      expect((await storage('POST', '/notes/walk/revisions', { title: 'Прогулка', content: content('walk', 'вкладка'), kind: 'conflict' })).status).toBe(201);
      expect((await storage('PUT', '/notes/walk', { title: 'Прогулка', content: content('walk', 'Шли вдоль реки до моста'), version: 1 })).status).toBe(200);
      await openNote('walk', 'до моста');

      await page.getByRole('button', { name: 'История версий' }).click();
      const sheet = page.getByRole('dialog', { name: 'История версий' });
      const lines = sheet.getByRole('region', { name: 'Сегодня' }).getByRole('button');
      await expect.poll(() => lines.count()).toBe(3);
      const box = (await sheet.boundingBox())!;
      expect(box.y + box.height).toBeGreaterThan(840); // it rests on the bottom edge
      expect(box.width).toBeGreaterThan(380);
      await lines.nth(2).click();
      const version = sheet.getByLabel('Выбранная версия');
      await version.locator('del', { hasText: 'моста' }).waitFor();
      expect(await sheet.getByLabel('Версии заметки').count()).toBe(0);
      await page.screenshot({ path: artifactPath('history-phone.png') });
      await version.getByRole('button', { name: 'Восстановить эту версию' }).click();
      await expect.poll(() => editor().innerText()).not.toContain('до моста');
      expect(await editor().innerText()).toContain('Шли вдоль реки');
      expect(phoneErrors).toEqual([]);
    } finally {
      page = desktopPage;
      await phone.close();
    }
  });

  test('"Загрузить сохранённую" in a conflict says it keeps this tab\'s text, and the history has it', async () => {
    await saveNoteThroughApi(page, 'shared', 'Общая', 'Начало.');
    const other = await context.newPage();
    const questions: string[] = [];
    try {
      await openNote('shared', 'Начало.');
      await other.goto(`${gateway}/?noteId=shared`);
      const otherEditor = other.locator('.kov-editor-work-area .kov-editable');
      await expect.poll(() => otherEditor.innerText(), { timeout: 15_000 }).toContain('Начало.');
      await otherEditor.click();
      await other.keyboard.press('End');
      await other.keyboard.type(' Из другой вкладки.');
      await other.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });

      await page.bringToFront();
      await editor().click();
      await page.keyboard.press('End');
      await page.keyboard.type(' Из этой вкладки.');
      const notice = page.getByRole('alert').filter({ hasText: 'Заметка изменилась в другом окне.' });
      await notice.waitFor({ timeout: 10_000 });
      page.once('dialog', (dialog) => void questions.push(dialog.message()));
      await notice.getByRole('button', { name: 'Загрузить сохранённую' }).click();
      await expect.poll(() => editor().innerText()).toContain('Из другой вкладки.');
      expect(questions).toEqual(['Загрузить сохранённую версию? Текст этой вкладки сохранится в истории версий заметки.']);

      await page.getByRole('button', { name: 'История версий' }).click();
      const history = page.getByRole('dialog', { name: 'История версий' });
      await history.getByRole('button', { name: /Текст из конфликта/ }).click();
      // The tab's words, marked as what that version has and the note now has not.
      await history.getByLabel('Выбранная версия').locator('ins', { hasText: 'этой' }).waitFor();
      await history.getByLabel('Выбранная версия').locator('del', { hasText: 'другой' }).waitFor();
      await history.getByRole('button', { name: 'Закрыть историю версий' }).click();
      expect(errors).toEqual([]);
    } finally {
      await other.close();
    }
  });

  test('a note moved to the trash in another window says so, and comes back with this tab\'s words in it and in its history', async () => {
    await saveNoteThroughApi(page, 'diary', 'Дневник', 'Утром шёл дождь.');
    await openNote('diary', 'Утром шёл дождь.');
    expect((await storage('DELETE', '/notes/diary')).status).toBe(204); // as another window would
    await editor().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Днём выглянуло солнце.');
    const notice = page.getByRole('alert').filter({ hasText: 'Заметку переместили в корзину в другом окне.' });
    await notice.waitFor({ timeout: 10_000 });
    expect(await notice.getByRole('button', { name: 'Загрузить сохранённую' }).count()).toBe(0);
    await notice.getByRole('button', { name: 'Восстановить из корзины' }).click();
    await notice.waitFor({ state: 'detached' });
    // The note is back on the version this tab was writing on, so the tab's words go on in it.
    await expect.poll(async () => ((await storage('GET', '/notes/diary')).body as { content?: string }).content ?? '').toContain('Днём выглянуло солнце.');
    expect(await editor().innerText()).toContain('Днём выглянуло солнце.');
    const history = (await storage('GET', '/notes/diary/revisions')).body as { revisions: { id: string; kind: string }[] };
    const kept = history.revisions.find((revision) => revision.kind === 'conflict');
    expect(kept).toBeDefined();
    const text = (await storage('GET', `/notes/diary/revisions/${kept!.id}`)).body as { content: string };
    expect(text.content).toContain('Днём выглянуло солнце.');
    expect(errors).toEqual([]);
  });

  test('a deleted note comes back from the toast and opens again', async () => {
    await saveNoteThroughApi(page, 'letter', 'Письмо', 'Дорогая бабушка, пишу тебе с моря');
    await openNote('letter', 'Дорогая бабушка');
    await deleteOpenNote();
    await page.screenshot({ path: artifactPath('trash-toast.png') });
    await expect.poll(() => openNoteId()).not.toBe('letter');
    expect((await storage('GET', '/notes/letter')).status).toBe(404);

    await toast('Заметка перемещена в корзину').getByRole('button', { name: 'Отменить' }).click();
    await expect.poll(() => openNoteId()).toBe('letter');
    await expect.poll(() => editor().innerText()).toContain('Дорогая бабушка, пишу тебе с моря');
    expect((await storage('GET', '/notes/letter')).status).toBe(200);
    expect(errors).toEqual([]);
  });

  test('a deleted note comes back from "Корзина"', async () => {
    await saveNoteThroughApi(page, 'recipe', 'Рецепт', 'Тыквенный суп с имбирём');
    await openNote('recipe', 'Тыквенный суп');
    await deleteOpenNote();
    await openTrash();
    const entry = drawer().getByRole('listitem', { name: 'Рецепт' });
    await entry.getByText(/^Удалена сегодня в \d\d:\d\d$/).waitFor();
    await page.screenshot({ path: artifactPath('trash-drawer.png') });
    await entry.getByRole('button', { name: 'Восстановить' }).click();
    await expect.poll(() => openNoteId()).toBe('recipe');
    await expect.poll(() => editor().innerText()).toContain('Тыквенный суп с имбирём');
    await openTrash();
    await drawer().getByText('Корзина пуста').waitFor();
    expect(errors).toEqual([]);
  });

  test('notes deleted for good are gone, one by one or the whole trash at once', async () => {
    for (const [id, title] of [
      ['old-1', 'Старое первое'],
      ['old-2', 'Старое второе'],
      ['old-3', 'Старое третье'],
    ] as const) {
      await saveNoteThroughApi(page, id, title, `текст ${title}`);
      expect((await storage('DELETE', `/notes/${id}`)).status).toBe(204);
    }
    await page.reload();
    await editor().waitFor();
    await openTrash();
    const first = drawer().getByRole('listitem', { name: 'Старое первое' });
    await first.getByRole('button', { name: 'Удалить навсегда' }).click();
    await first.waitFor({ state: 'detached' });
    expect((await storage('POST', '/trash/old-1/restore')).status).toBe(404);

    await drawer().getByRole('button', { name: 'Очистить корзину' }).click();
    await drawer().getByText('Корзина пуста').waitFor();
    await page.screenshot({ path: artifactPath('trash-empty.png') });
    expect(((await storage('GET', '/trash')).body as { notes: unknown[] }).notes).toEqual([]);
    expect(errors).toEqual([]);
  });
});
