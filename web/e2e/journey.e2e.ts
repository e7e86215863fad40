// One walk through the whole application as a new user takes it: sign in,
// connect the storage, write and format notes, link, highlight, fold, tie an
// entity, record a mood, look at the details and the statistics, delete a
// note, reload, and find everything where it was left.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { freshEmail, registerInApp, submitConnectPage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { closeCardsWhenShown } from './support/cards';

const gateway = inject('gatewayOrigin');
let browser: Browser;

const editable = (page: Page) => page.locator('.kov-editor-work-area .kov-editable');
const drawer = (page: Page) => page.locator('aside.kov-drawer');
const saved = (page: Page) => page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
const openNoteId = (page: Page) => new URL(page.url()).searchParams.get('noteId');

/**
 * Chooses a row of the format menu. The AI's note-link suggestion may come up
 * meanwhile; closing it is a press outside the menu, which closes the menu
 * too, so the menu is opened again until the row is chosen.
 */
async function chooseFormat(page: Page, row: string) {
  for (let attempt = 1; ; attempt++) {
    await page.getByRole('button', { name: 'Форматирование' }).click();
    try {
      await page.getByRole('menuitem', { name: row }).click({ timeout: 5_000 });
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

async function openFromList(page: Page, title: string) {
  await page.getByRole('button', { name: 'Список заметок' }).click();
  await drawer(page).getByRole('button', { name: title }).click();
  await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe(title);
}

beforeAll(async () => {
  if (gateway !== '') browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

describe.skipIf(gateway === '')('a new user’s journey', () => {
  test('everything written, linked, marked, folded, tied and recorded is where the user left it', async () => {
    const context = await browser.newContext({ viewport: { width: 1440, height: 960 } });
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    page.on('dialog', (dialog) => void dialog.accept());

    // Sign in and connect the storage from the workspace's card.
    const email = freshEmail('journey');
    await registerInApp(page, gateway, email);
    await page.getByRole('button', { name: 'Подключить Yandex Disk' }).click();
    await submitConnectPage(page, email);
    await editable(page).waitFor({ timeout: 15_000 });
    await closeCardsWhenShown(page);

    // A second note first, so the first can link to it.
    await page.getByPlaceholder('Название').fill('Список чтения');
    await editable(page).click();
    await page.keyboard.type('Дюна и Солярис на лето');
    await saved(page);
    const readingId = openNoteId(page);

    // The main note: a heading, bold text, a link typed after "[[", a highlight, a folded heading.
    await page.getByRole('button', { name: 'Новая заметка' }).click();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('');
    await page.getByPlaceholder('Название').fill('Книжный клуб');
    await editable(page).click();
    await chooseFormat(page, 'H1');
    await page.keyboard.type('Итоги встречи');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Обсуждали ');
    await page.keyboard.press('Control+B');
    await page.keyboard.type('главное');
    await page.keyboard.press('Control+B');
    await page.keyboard.type(' и планы, см. [[Спис');
    const links = page.getByRole('listbox', { name: 'Ссылка на заметку' });
    await links.getByRole('option', { name: 'Список чтения' }).waitFor();
    await page.keyboard.press('Enter');
    await links.waitFor({ state: 'detached' });
    await page.keyboard.press('Enter');
    await page.keyboard.type('Выделить важное');
    await page.keyboard.press('Shift+Control+ArrowLeft');
    await page.getByRole('button', { name: 'Маркер', exact: true }).click();
    await page.getByRole('menuitemradio', { name: 'Маркер: Жёлтый' }).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await chooseFormat(page, 'H2');
    await page.keyboard.type('Архив');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Старые протоколы клуба');
    await editable(page).getByText('Архив', { exact: true }).click();
    await chooseFormat(page, 'Свернуть');
    await page.locator('.kov-block-collapsed').waitFor();
    await saved(page);
    const clubId = openNoteId(page);

    // Tie an entity through the header and record a mood through the dock.
    await page.getByRole('button', { name: 'Сущности заметки' }).click();
    const picker = page.getByRole('dialog', { name: 'Сущность для заметки' });
    await picker.getByPlaceholder('Например: Гарри Поттер, KOV, Анна').fill('Дюна');
    await page.keyboard.press('Enter');
    await picker.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Отметить настроение' }).click();
    await page.getByRole('button', { name: 'Сохранить' }).click();
    await page.getByRole('button', { name: 'Настроение: Ровно' }).waitFor();
    await saved(page);

    // The details of the note.
    await page.getByRole('button', { name: 'Детали заметки' }).click();
    const details = page.getByRole('dialog', { name: 'Детали' });
    await details.waitFor();
    await details.getByText('Дюна').first().waitFor();
    await details.getByRole('button', { name: 'Открыть связанную заметку Список чтения' }).waitFor();
    await page.screenshot({ path: artifactPath('journey-details.png') });
    await details.getByRole('button', { name: 'Закрыть' }).first().click();
    await details.waitFor({ state: 'detached' });

    // The statistics and back.
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.getByRole('button', { name: 'Открыть статистику' }).click();
    await page.getByText('Статистика', { exact: true }).first().waitFor();
    expect(new URL(page.url()).pathname).toBe('/statistics');
    await page.screenshot({ path: artifactPath('journey-statistics.png') });
    await page.getByRole('button', { name: 'К заметкам' }).click();
    await editable(page).waitFor();

    // Delete the reading list from its details.
    await openFromList(page, 'Список чтения');
    expect(openNoteId(page)).toBe(readingId);
    await page.getByRole('button', { name: 'Детали заметки' }).click();
    await page.getByRole('button', { name: 'Удалить заметку' }).click();
    await expect.poll(() => openNoteId(page)).not.toBe(readingId);

    // Back to the club note, reload, and find everything.
    await openFromList(page, 'Книжный клуб');
    expect(openNoteId(page)).toBe(clubId);
    await page.reload();
    await editable(page).waitFor();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('Книжный клуб');
    const surface = editable(page);
    expect(await surface.locator('h1').textContent()).toBe('Итоги встречи');
    expect(await surface.locator('span[style*="font-weight: 700"]').textContent()).toBe('главное');
    expect(await surface.locator('.kov-note-link').getAttribute('data-note-id')).toBe(readingId);
    expect(await surface.locator('.kov-highlight').textContent()).toBe('важное');
    expect(await surface.locator('.kov-block-collapsed').count()).toBe(1);
    expect(await surface.locator('.kov-block-collapsed').textContent()).toContain('Архив');
    await page.getByRole('button', { name: 'Настроение: Ровно' }).waitFor();
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await drawer(page).getByRole('button', { name: 'Книжный клуб' }).waitFor();
    expect(await drawer(page).getByRole('button', { name: 'Список чтения' }).count()).toBe(0);
    expect(await drawer(page).getByText(/Сущности · 1/).count()).toBe(1);
    await page.getByRole('button', { name: 'Закрыть сайдбар' }).click();
    await page.locator('aside[data-drawer-open="false"]').waitFor();
    await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => undefined))));
    await page.screenshot({ path: artifactPath('journey-editor-1440x960.png') });

    // The same note on a phone.
    const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, storageState: await context.storageState() });
    const phonePage = await phone.newPage();
    const phoneErrors = collectPageErrors(phonePage);
    await closeCardsWhenShown(phonePage);
    await phonePage.goto(`${gateway}/?noteId=${clubId}`);
    await editable(phonePage).waitFor({ timeout: 15_000 });
    await expect.poll(() => phonePage.getByPlaceholder('Название').inputValue()).toBe('Книжный клуб');
    await phonePage.locator('[data-touch-dock]').getByRole('button', { name: 'Настроение: Ровно' }).click();
    const tracker = phonePage.getByRole('dialog');
    await tracker.getByText('Ровно').first().waitFor();
    await tracker.getByRole('button', { name: 'Закрыть' }).click();
    await tracker.waitFor({ state: 'detached' });
    await phonePage.screenshot({ path: artifactPath('journey-editor-390x844.png') });

    expect(errors).toEqual([]);
    expect(phoneErrors).toEqual([]);
    await phone.close();
    await context.close();
  }, 180_000);
});
