import type { Browser, BrowserContext, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { closeCardsWhenShown } from './support/cards';

const gateway = inject('gatewayOrigin');
let browser: Browser;

const editable = (page: Page) => page.locator('.kov-editor-work-area .kov-editable');
const content = (page: Page) => page.locator('.kov-editor-work-area-content');
const track = (page: Page) => page.locator('.kov-editor-work-area');
const handle = (page: Page, side: 'left' | 'right') => page.locator(`[data-resize-side="${side}"]`);
const widthOf = async (page: Page) => Math.round((await content(page).boundingBox())!.width);
const trackWidth = async (page: Page) => Math.floor((await track(page).boundingBox())!.width);

/** Writes a note in the open editor and waits for the autosave. */
async function writeNote(page: Page, title: string, body: string) {
  await page.getByPlaceholder('Название').fill(title);
  await editable(page).click();
  await page.keyboard.type(body);
  await page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
}

/** Counts the settings patches the page sends. */
function countSettingsPatches(page: Page) {
  const patches: unknown[] = [];
  page.on('request', (request) => {
    if (request.method() === 'PATCH' && request.url().endsWith('/auth/me/settings')) patches.push(request.postDataJSON());
  });
  return patches;
}

beforeAll(async () => {
  if (gateway !== '') browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

describe.skipIf(gateway === '')('the workspace editor on a desktop (1440 × 960)', () => {
  let context: BrowserContext;
  let page: Page;
  let errors: string[];

  beforeAll(async () => {
    context = await browser.newContext({ viewport: { width: 1440, height: 960 } });
    ({ page } = await signedInWithStorage(context, gateway));
    errors = collectPageErrors(page);
    await editable(page).waitFor({ timeout: 15_000 });
  });

  afterAll(async () => {
    expect(errors).toEqual([]);
    await context?.close();
  });

  test('the save dot goes amber while typing and green after the autosave; the editor is never rebuilt meanwhile', async () => {
    await editable(page).evaluate((element) => element.setAttribute('data-test-mark', 'first'));
    await page.getByPlaceholder('Название').fill('Черновик мысли');
    await editable(page).click();
    await page.keyboard.type('Пишу без остановки');
    const dot = page.locator('.kov-save-dot');
    expect(await dot.getAttribute('data-save-state')).toBe('dirty');
    expect(await dot.getAttribute('title')).toBe('Есть несохранённые изменения');
    const amber = await dot.evaluate((element) => getComputedStyle(element).backgroundColor);
    await page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
    expect(await dot.getAttribute('title')).toBe('Сохранено');
    const green = await dot.evaluate((element) => getComputedStyle(element).backgroundColor);
    expect([amber, green]).toEqual(['rgb(214, 169, 79)', 'rgb(47, 143, 131)']);
    // Typing and the note's first save keep the same editor surface.
    expect(await editable(page).getAttribute('data-test-mark')).toBe('first');
    expect(new URL(page.url()).searchParams.get('noteId')).toMatch(/^note-/);
    await page.keyboard.type(' и дальше');
    await page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
    expect(await editable(page).getAttribute('data-test-mark')).toBe('first');
    expect(await editable(page).textContent()).toBe('Пишу без остановки и дальше');
  });

  test('dragging a handle narrows the work area, one patch is sent, and the width is there after a reload', async () => {
    const patches = countSettingsPatches(page);
    const full = await trackWidth(page);
    expect(await widthOf(page)).toBe(full);
    const box = (await handle(page, 'right').boundingBox())!;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 80, y, { steps: 4 });
    expect(await track(page).getAttribute('data-resizing')).toBe('true');
    await page.mouse.move(x - 150, y, { steps: 4 });
    await page.mouse.up();
    expect(await track(page).getAttribute('data-resizing')).toBe('false');
    const narrowed = full - 300;
    expect(await widthOf(page)).toBe(narrowed);
    await expect.poll(() => patches).toEqual([{ settings: { editor: { widthPx: narrowed } } }]);
    await page.screenshot({ path: artifactPath('workspace-editor-resized.png') });

    await page.reload();
    await editable(page).waitFor();
    expect(await widthOf(page)).toBe(narrowed);
    expect(await track(page).getAttribute('data-editor-resized')).toBe('true');
  });

  test('arrow keys on a handle change the width by 24 px each, reversed on the left handle, each saved', async () => {
    const patches = countSettingsPatches(page);
    const start = await widthOf(page);
    await handle(page, 'right').focus();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    expect(await widthOf(page)).toBe(start - 48);
    await handle(page, 'left').focus();
    await page.keyboard.press('ArrowLeft');
    expect(await widthOf(page)).toBe(start - 24);
    await expect.poll(() => patches.length).toBe(3);
    expect(patches.at(-1)).toEqual({ settings: { editor: { widthPx: start - 24 } } });
    await page.reload();
    await editable(page).waitFor();
    expect(await widthOf(page)).toBe(start - 24);
  });

  test('a window narrower than the stored width shows it clamped and keeps it stored', async () => {
    const stored = await widthOf(page);
    await page.setViewportSize({ width: 900, height: 960 });
    await expect.poll(() => widthOf(page)).toBe(await trackWidth(page));
    await page.setViewportSize({ width: 1440, height: 960 });
    await expect.poll(() => widthOf(page)).toBe(stored);
  });

  test('a right click beside the work area opens "Настройки интерфейса", whose flags apply at once', async () => {
    const contentBox = (await content(page).boundingBox())!;
    await page.mouse.click(contentBox.x / 2, contentBox.y + 200, { button: 'right' });
    const menu = page.getByRole('menu', { name: 'Настройки интерфейса' });
    await menu.waitFor();
    expect(await page.locator('.kov-editor-work-area-content-rounded').count()).toBe(1);
    await menu.getByRole('menuitemcheckbox', { name: /Скруглённая область редактора/ }).click();
    await page.locator('.kov-editor-work-area-content-square').waitFor();
    expect(await page.locator('[data-header-placement="surface"]').count()).toBe(1);
    await menu.getByRole('menuitemcheckbox', { name: /Кнопки заметки над текстом/ }).click();
    await page.locator('[data-header-placement="outside"]').waitFor();
    await page.screenshot({ path: artifactPath('workspace-editor-settings-menu.png') });
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });

    // The title field belongs to the outer area too: its menu is the settings menu, not the editor's.
    await page.getByPlaceholder('Название').click({ button: 'right' });
    await menu.waitFor();
    expect(await page.getByRole('menu').count()).toBe(1);
    await menu.getByRole('menuitemcheckbox', { name: /Скруглённая область редактора/ }).click();
    await menu.getByRole('menuitemcheckbox', { name: /Кнопки заметки над текстом/ }).click();
    await page.locator('[data-header-placement="surface"]').waitFor();
    await page.locator('.kov-editor-work-area-content-rounded').waitFor();
    await page.keyboard.press('Escape');
  });

  test('the skeleton shows while a note loads', async () => {
    const first = new URL(page.url()).searchParams.get('noteId')!;
    await page.getByRole('button', { name: 'Новая заметка' }).click();
    await writeNote(page, 'Вторая заметка', 'Совсем другая мысль');
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    const hold = async (route: Route) => {
      await held;
      await route.continue();
    };
    await page.route(`**/notes/${first}`, hold);
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.locator('aside').getByRole('button', { name: 'Черновик мысли' }).click();
    const skeleton = page.locator('[data-editor-skeleton]');
    await skeleton.waitFor();
    await page.screenshot({ path: artifactPath('workspace-editor-skeleton.png') });
    release();
    await skeleton.waitFor({ state: 'detached' });
    await expect.poll(() => editable(page).textContent()).toBe('Пишу без остановки и дальше');
    await page.unroute(`**/notes/${first}`, hold);
  });
});

describe.skipIf(gateway === '')('the workspace editor on a touch phone (390 × 844)', () => {
  test('the floating dock holds "Новая заметка", "Форматирование", the marker and the mood; no width handles', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const { page } = await signedInWithStorage(context, gateway);
    const errors = collectPageErrors(page);
    await closeCardsWhenShown(page);
    await editable(page).waitFor({ timeout: 15_000 });
    const dock = page.locator('[data-touch-dock]');
    for (const name of ['Новая заметка', 'Форматирование', 'Маркер', 'Отметить настроение']) {
      expect(await dock.getByRole('button', { name }).isVisible()).toBe(true);
    }
    expect(await page.getByRole('button', { name: 'Изменить ширину редактора' }).count()).toBe(0);
    const dockBox = (await dock.locator('.kov-touch-dock-pill').boundingBox())!;
    expect(dockBox.y + dockBox.height).toBeLessThanOrEqual(844 - 12);
    expect(dockBox.x).toBeGreaterThanOrEqual(12);

    await dock.getByRole('button', { name: 'Форматирование' }).click();
    await page.getByText('Оформление').waitFor();
    await page.getByRole('button', { name: 'Закрыть' }).click();
    await page.getByPlaceholder('Название').fill('С телефона');
    await editable(page).click();
    await page.keyboard.type('Короткая запись в дороге');
    await page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
    await page.screenshot({ path: artifactPath('workspace-editor-touch.png') });
    expect(errors).toEqual([]);
    await context.close();
  });
});
