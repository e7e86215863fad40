import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { signedInWithStorage } from './support/accounts';
import { startGateway, type Gateway } from './support/gateway';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { closeCardsWhenShown } from './support/cards';

// Pictures in notes as a user adds them: pasted, dropped and picked through
// "Изображение", drawn after a reload from the stored note, opened full size,
// described, removed, and an upload that fails kept with "Повторить".

const gateway = inject('gatewayOrigin');
let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];
let folder = '';
// A server of this file's own, so that its sign-up does not count against the shared one's limits.
let own: Gateway | null = null;
const pictures: Record<string, string> = {};

const editable = () => page.locator('.kov-editor-work-area .kov-editable');
const images = () => editable().locator('img.kov-image');
const savedDot = () => page.locator('.kov-save-dot[data-save-state="saved"]');

/** A picture made with ImageMagick: `spec` is its canvas (e.g. gradient:red-blue). */
function makePicture(name: string, size: string, spec: string): string {
  const path = join(folder, name);
  execFileSync('convert', ['-size', size, spec, path]);
  return path;
}

/** Sends the file to the editable element in a paste or drop event, as the browser does. */
async function sendFile(kind: 'paste' | 'drop', path: string, type: string) {
  const base64 = readFileSync(path).toString('base64');
  const name = path.split('/').pop()!;
  await editable().evaluate(
    (element, { kind, base64, name, type }) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], name, { type }));
      const event =
        kind === 'paste'
          ? new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true })
          : new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
      element.dispatchEvent(event);
    },
    { kind, base64, name, type },
  );
}

/** The stored note's image blocks. */
async function storedImages(): Promise<{ src: string; alt: string; width?: number; height?: number }[]> {
  const noteId = new URL(page.url()).searchParams.get('noteId');
  return page.evaluate(async (id) => {
    const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
    const answer = await fetch(`/api/notes/${encodeURIComponent(id!)}`, { headers: { Authorization: `Bearer ${tokens.accessToken}` } });
    const note = (await answer.json()) as { content: string };
    const doc = JSON.parse(note.content) as { blocks?: { type: string; attrs: Record<string, unknown> }[]; document?: { blocks: { type: string; attrs: Record<string, unknown> }[] } };
    const blocks = doc.blocks ?? doc.document?.blocks ?? [];
    return blocks.filter((b) => b.type === 'image').map((b) => b.attrs as { src: string; alt: string; width?: number; height?: number });
  }, noteId);
}

/** Waits until every image block shows its picture. */
async function picturesDrawn(count: number) {
  await expect.poll(() => images().evaluateAll((list) => list.filter((i) => (i as HTMLImageElement).src.startsWith('blob:') && (i as HTMLImageElement).complete && (i as HTMLImageElement).naturalWidth > 0).length), { timeout: 15_000 }).toBe(count);
}

beforeAll(async () => {
  if (gateway === '') return;
  folder = mkdtempSync(join(tmpdir(), 'kov-images-'));
  pictures.png = makePicture('море.png', '800x400', 'gradient:#3a6ea5-#f2d7a0');
  pictures.jpeg = makePicture('лес.jpg', '600x900', 'plasma:green-yellow');
  pictures.gif = makePicture('поле.gif', '300x200', 'gradient:orange-purple');
  own = await startGateway({ dataDir: join(folder, 'data'), logName: 'e2e-images-kov-server.log' });
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  ({ page } = await signedInWithStorage(context, own!.origin));
  errors = collectPageErrors(page);
  await closeCardsWhenShown(page);
  await editable().waitFor({ timeout: 15_000 });
});

afterAll(async () => {
  await context?.close();
  await browser?.close();
  own?.child.kill('SIGTERM');
  if (folder !== '') rmSync(folder, { recursive: true, force: true });
});

describe.skipIf(gateway === '')('pictures in a note', () => {
  test('a pasted, a dropped and a picked picture become image blocks that survive a reload', async () => {
    await page.getByPlaceholder('Название').fill('Поездка');
    await editable().click();
    await page.keyboard.type('Первый день у моря');

    await sendFile('paste', pictures.png, 'image/png');
    await picturesDrawn(1);
    await sendFile('drop', pictures.jpeg, 'image/jpeg');
    await picturesDrawn(2);
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Форматирование' }).click();
    await page.getByRole('menuitem', { name: 'Изображение' }).click();
    await (await chooser).setFiles(pictures.gif);
    await picturesDrawn(3);
    await savedDot().waitFor({ timeout: 10_000 });
    await expect.poll(async () => (await storedImages()).map((image) => [image.src.slice(0, 22), image.width, image.height])).toEqual([
      ['kov-attachment:sha256-', 800, 400],
      ['kov-attachment:sha256-', 600, 900],
      ['kov-attachment:sha256-', 300, 200],
    ]);
    // Drawn at the text width from the 1280 copy.
    const requested = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name).filter((name) => name.includes('/attachments/sha256-')));
    expect(requested.every((name) => name.endsWith('?w=1280'))).toBe(true);

    await page.reload();
    await editable().waitFor();
    // The frames hold their size before the pictures arrive, then draw them.
    const frames = await editable().locator('.kov-image-frame').evaluateAll((list) => list.map((f) => getComputedStyle(f).aspectRatio));
    expect(frames).toEqual(['800 / 400', '600 / 900', '300 / 200']);
    await picturesDrawn(3);
    await page.screenshot({ path: artifactPath('images-after-reload.png') });
  });

  test("the note's card shows the 320 px copy of its first picture", async () => {
    await page.getByRole('button', { name: 'Список заметок' }).click();
    const cover = page.locator('[data-note-id] img.kov-note-card-cover');
    await cover.waitFor({ timeout: 10_000 });
    await expect.poll(() => cover.evaluate((i) => (i as HTMLImageElement).naturalWidth)).toBe(320);
    const card = page.getByRole('button', { name: 'Поездка' });
    expect(await card.locator('img.kov-note-card-cover').count()).toBe(1);
    await page.screenshot({ path: artifactPath('images-card-cover.png') });
    await card.click();
    await editable().waitFor();
    await picturesDrawn(3);
  });

  test('a click opens the picture full size and Escape closes it; the description is kept', async () => {
    await images().first().click();
    const viewer = page.locator('.kov-image-viewer');
    await viewer.waitFor();
    await expect.poll(() => viewer.locator('img').evaluate((i) => (i as HTMLImageElement).naturalWidth)).toBe(800);
    await page.screenshot({ path: artifactPath('images-full-size.png') });
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });

    const alt = editable().getByRole('textbox', { name: 'Описание изображения' }).first();
    await alt.fill('Закат над заливом');
    await alt.press('Enter');
    await savedDot().waitFor({ timeout: 10_000 });
    await expect.poll(async () => (await storedImages())[0]?.alt).toBe('Закат над заливом');
    expect(await images().first().getAttribute('alt')).toBe('Закат над заливом');
  });

  test('removing an image block removes it from the stored note', async () => {
    await editable().locator('.kov-block-image').nth(1).hover();
    await editable().getByRole('button', { name: 'Удалить изображение' }).nth(1).click();
    await expect.poll(() => images().count()).toBe(2);
    await expect.poll(async () => (await storedImages()).length, { timeout: 10_000 }).toBe(2);
  });

  test('Settings count the pictures kept and their size', async () => {
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.locator('.kov-account-button').click();
    const section = page.getByRole('region', { name: 'Вложения' });
    await section.waitFor();
    // Three uploaded, one block removed: the attachment stays until the clean-up.
    await expect.poll(() => section.getByTestId('attachments-usage').textContent()).toMatch(/^Изображений: 3, занимают \d+(,\d)? КиБ$/);
    await page.screenshot({ path: artifactPath('images-settings.png') });
    await page.getByRole('button', { name: 'Закрыть настройки' }).click();
    await page.getByRole('button', { name: 'Поездка' }).click();
    await editable().waitFor();
    await picturesDrawn(2);
  });

  test('an upload that fails says why and is sent again with "Повторить"', async () => {
    let refused = false;
    const uploads = (url: URL) => url.pathname.endsWith('/attachments');
    await page.route(uploads, async (route) => {
      if (!refused && route.request().method() === 'POST') {
        refused = true;
        await route.abort('internetdisconnected');
        return;
      }
      await route.continue();
    });
    const other = makePicture('горы.png', '500x300', 'gradient:white-gray');
    await sendFile('paste', other, 'image/png');
    const failed = editable().locator('.kov-image-upload-failed');
    await failed.waitFor();
    expect(await failed.textContent()).toContain('Нет связи с сервером');
    await page.screenshot({ path: artifactPath('images-upload-failed.png') });
    await failed.getByRole('button', { name: 'Повторить' }).click();
    await picturesDrawn(3);
    await page.unroute(uploads);
    expect(errors.filter((e) => !e.includes('ERR_INTERNET_DISCONNECTED'))).toEqual([]);
  });
});
