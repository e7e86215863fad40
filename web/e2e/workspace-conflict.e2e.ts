import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import type { Browser } from 'playwright-core';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, launchBrowser } from './support/browser';

const gateway = inject('gatewayOrigin');
let browser: Browser;

describe.skipIf(gateway === '')('one note edited in two tabs', () => {
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  test('ends in the conflict choice, and keeping my version as a copy keeps both texts', async () => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 820 } });
    const { page: first } = await signedInWithStorage(context, gateway);
    await first.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
    await first.getByPlaceholder('Название').fill('Общая заметка');
    await first.locator('.kov-editor-work-area .kov-editable').click();
    await first.keyboard.type('Начало.');
    await first.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
    const noteId = new URL(first.url()).searchParams.get('noteId')!;

    const second = await context.newPage();
    await second.goto(`${gateway}/?noteId=${encodeURIComponent(noteId)}`);
    await expect.poll(() => second.locator('.kov-editor-work-area .kov-editable').innerText(), { timeout: 15_000 }).toContain('Начало.');

    await first.bringToFront();
    await first.locator('.kov-editor-work-area .kov-editable').click();
    await first.keyboard.press('End');
    await first.keyboard.type(' Из первой вкладки.');
    await first.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });

    await second.bringToFront();
    await second.locator('.kov-editor-work-area .kov-editable').click();
    await second.keyboard.press('End');
    await second.keyboard.type(' Из второй вкладки.');
    const notice = second.getByRole('alert').filter({ hasText: 'Заметка изменилась в другом окне.' });
    await notice.waitFor({ timeout: 10_000 });
    await second.screenshot({ path: artifactPath('workspace-conflict.png') });
    expect(await second.locator('.kov-editor-work-area .kov-editable').innerText()).toContain('Из второй вкладки.');
    await notice.getByRole('button', { name: 'Загрузить сохранённую' }).waitFor();
    await notice.getByRole('button', { name: 'Сохранить мою версию копией' }).click();
    await second.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
    await expect.poll(() => new URL(second.url()).searchParams.get('noteId')).not.toBe(noteId);
    const copyId = new URL(second.url()).searchParams.get('noteId')!;

    // Both texts are stored: the first tab's in the note, the second tab's in the copy.
    await second.goto(`${gateway}/?noteId=${encodeURIComponent(noteId)}`);
    await expect.poll(() => second.locator('.kov-editor-work-area .kov-editable').innerText(), { timeout: 10_000 }).toContain('Из первой вкладки.');
    await second.goto(`${gateway}/?noteId=${encodeURIComponent(copyId)}`);
    await expect.poll(() => second.locator('.kov-editor-work-area .kov-editable').innerText(), { timeout: 10_000 }).toContain('Из второй вкладки.');
    await context.close();
  });
});
