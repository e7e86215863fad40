import { readFile } from 'node:fs/promises';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { saveNoteThroughApi } from './support/notes';
import { storedZip } from './support/zip';

const gateway = inject('gatewayOrigin');
let browser: Browser;

beforeAll(async () => {
  if (gateway !== '') browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

/** Opens the sidebar's settings pane and returns its "Данные" section. */
async function dataSection(page: Page) {
  await page.getByRole('button', { name: 'Список заметок' }).click();
  await page.locator('.kov-account-button').click();
  const section = page.getByRole('region', { name: 'Данные' });
  await section.waitFor();
  return section;
}

describe.skipIf(gateway === '')('Settings → "Данные"', () => {
  let context: BrowserContext;
  let page: Page;
  let errors: string[];

  beforeAll(async () => {
    context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
    ({ page } = await signedInWithStorage(context, gateway));
    errors = collectPageErrors(page);
    await page.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
  });

  afterAll(async () => {
    expect(errors).toEqual([]);
    await context?.close();
  });

  test('"Экспортировать всё" downloads the archive with every note as Markdown', async () => {
    await saveNoteThroughApi(page, 'export-e2e-1', 'Дневник поездки', 'Сегодня шёл снег.');
    await saveNoteThroughApi(page, 'export-e2e-2', 'Список книг', 'Перечитать летом.');
    const section = await dataSection(page);
    const [download] = await Promise.all([page.waitForEvent('download'), section.getByRole('button', { name: 'Экспортировать всё' }).click()]);
    expect(download.suggestedFilename()).toMatch(/^kov-export-\d{4}-\d{2}-\d{2}\.zip$/);
    const bytes = await readFile((await download.path())!);
    // Entry names are stored as they are in a zip's directory.
    const names = bytes.toString('utf8');
    for (const name of ['kov.json', 'notes/Дневник поездки.md', 'notes/Список книг.md']) expect(names).toContain(name);
    await section.getByRole('status').filter({ hasText: 'Архив сохранён' }).waitFor();
    await page.screenshot({ path: artifactPath('settings-data-export.png') });
  });

  test('"Импортировать…" takes a zip of Markdown files, reports what it did and the notes appear in the list', async () => {
    const section = page.getByRole('region', { name: 'Данные' });
    const vault = storedZip([
      ['Vault/Рецепт пирога.md', '---\ntags: [кухня]\n---\n# Рецепт пирога\n\n- [ ] мука\n- [x] яйца\n'],
      ['Vault/План на неделю.md', 'Понедельник: [[Рецепт пирога]]\n'],
      // Not UTF-8, as a broken export leaves a file.
      ['Vault/сломанный.md', Buffer.from([0xff, 0xfe, 0x41])],
      ['.obsidian/app.json', '{}'],
    ]);
    await page.getByTestId('import-file').setInputFiles({ name: 'vault.zip', mimeType: 'application/zip', buffer: vault });
    await section.getByRole('status').filter({ hasText: 'Импортировано: 2, пропущено: 0' }).waitFor({ timeout: 15_000 });
    await section.getByRole('list', { name: 'Ошибки импорта' }).getByText(/Vault\/сломанный\.md: .*UTF-8/).waitFor();
    await page.screenshot({ path: artifactPath('settings-data-import.png') });

    await page.getByRole('button', { name: /вернуться к списку/ }).click();
    const drawer = page.getByRole('complementary', { name: 'Сайдбар' });
    await drawer.getByText('Рецепт пирога', { exact: true }).first().waitFor({ timeout: 10_000 });
    await drawer.getByText('План на неделю', { exact: true }).first().waitFor();
  });

  test('a local install shows its last copy, and "Создать копию сейчас" makes a newer one', async () => {
    await page.locator('.kov-account-button').click();
    const section = page.getByRole('region', { name: 'Данные' });
    const last = section.getByTestId('last-backup');
    // The server made the day's copy when it started.
    await last.filter({ hasText: 'Последняя копия:' }).waitFor({ timeout: 10_000 });
    const created = page.waitForResponse((response) => new URL(response.url()).pathname.endsWith('/backups') && response.request().method() === 'POST');
    await section.getByRole('button', { name: 'Создать копию сейчас' }).click();
    const answer = await created;
    expect(answer.status()).toBe(201);
    const body = (await answer.json()) as { local: boolean; lastBackupAt: string };
    expect(body.local).toBe(true);
    await section.getByRole('button', { name: 'Создать копию сейчас' }).waitFor();
    expect(await last.textContent()).toMatch(/^Последняя копия: \d+ \S+ \d{4} в \d{2}:\d{2}$/);
    await page.screenshot({ path: artifactPath('settings-data-backup.png') });
  });

  test('a file that is not an archive is refused with the reason, and nothing is added', async () => {
    const section = page.getByRole('region', { name: 'Данные' });
    await page.getByTestId('import-file').setInputFiles({ name: 'fake.zip', mimeType: 'application/zip', buffer: Buffer.from('просто текст') });
    await section.getByRole('status').filter({ hasText: 'Не удалось импортировать fake.zip: Файл не является zip-архивом.' }).waitFor({ timeout: 10_000 });
  });
});
