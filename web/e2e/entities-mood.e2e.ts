import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';

// The entity catalog, the picker, categories and the mood tracker as a new user
// meets them, against a real kov-server. The views run in a small stand-in
// workspace page (two notes in page state) served by the harness server; the
// account is registered and its storage connected through the application.

const gateway = inject('gatewayOrigin');
const harness = inject('harnessOrigin');
const skipReason = 'needs build/bin/kov-server (not built yet), so there is no gateway to test against';
if (!gateway) console.warn(`entities-mood.e2e: skipped: ${skipReason}`);

describe.skipIf(!gateway)(`entities and mood against kov-server${gateway ? '' : ` (skipped: ${skipReason})`}`, () => {
  let browser: Browser;
  let page: Page;
  let token = '';
  let errors: string[] = [];

  const storage = async <T>(path: string): Promise<T> => {
    const response = await fetch(`${gateway}/api${path}`, { headers: { Authorization: `Bearer ${token}` } });
    expect(response.status).toBe(200);
    return (await response.json()) as T;
  };
  const panel = () => page.getByRole('region', { name: 'Сущности' });
  const card = (id: string) => page.locator(`[data-note-card="${id}"]`);
  const addThroughPicker = async (text: string, category?: string) => {
    await panel().getByRole('button', { name: 'Связь' }).click();
    const picker = page.getByRole('dialog', { name: 'Сущность для заметки' });
    await picker.getByPlaceholder('Например: Гарри Поттер, KOV, Анна').fill(text);
    if (category) await picker.getByRole('button', { name: category, exact: true }).click();
    await picker.getByRole('button', { name: /^(Добавить в заметку|Создать и добавить)$/ }).click();
    await picker.waitFor({ state: 'detached' });
  };

  beforeAll(async () => {
    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const signedIn = await signedInWithStorage(context, gateway);
    const tokens = JSON.parse((await signedIn.page.evaluate(() => localStorage.getItem('kov.auth.tokens'))) ?? '{}') as { accessToken?: string };
    token = tokens.accessToken ?? '';
    expect(token).not.toBe('');
    page = await context.newPage();
    errors = collectPageErrors(page);
    await page.goto(`${harness}/e2e/harness/entities-mood.html?gateway=${encodeURIComponent(gateway)}&token=${encodeURIComponent(token)}`);
    await panel().waitFor();
  });
  afterAll(async () => {
    await browser?.close();
    expect(errors).toEqual([]);
  });

  test('the same name typed twice with other spacing and case is one entity, counted on both notes', async () => {
    await addThroughPicker('  Анна   Петрова ');
    await addThroughPicker('анна петрова');
    await card('note-bbbb0002').getByRole('button', { name: /Вторая заметка/ }).click();
    await panel().getByRole('button', { name: 'Связь' }).click();
    const picker = page.getByRole('dialog', { name: 'Сущность для заметки' });
    await picker.getByPlaceholder('Например: Гарри Поттер, KOV, Анна').fill('АННА ПЕТРОВА');
    await expect.poll(() => picker.getByRole('button', { name: 'Добавить в заметку' }).isEnabled()).toBe(true);
    await page.screenshot({ path: artifactPath('entities-picker.png') });
    await picker.getByRole('button', { name: 'Добавить в заметку' }).click();

    const catalog = panel().getByRole('region', { name: 'Каталог' });
    await expect.poll(() => catalog.getByText('2 заметки').count()).toBe(1);
    await expect.poll(async () => (await storage<{ entities: { name: string }[] }>('/entities')).entities.map((entity) => entity.name)).toEqual([
      'Анна Петрова',
    ]);
  });

  test('a new category files an entity under it, on the service too', async () => {
    await panel().getByRole('button', { name: 'Категория' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новая категория' });
    await dialog.getByLabel('Название').fill('Места');
    await dialog.getByRole('button', { name: 'Создать' }).click();
    await dialog.waitFor({ state: 'detached' });

    await card('note-aaaa0001').getByRole('button', { name: /Первая заметка/ }).click();
    await addThroughPicker('Парк Горького', 'Места');
    const group = panel().getByRole('group', { name: 'Места' });
    await expect.poll(() => group.getByText('Парк Горького').count()).toBe(1);
    await page.screenshot({ path: artifactPath('entities-panel.png') });

    const { categories } = await storage<{ categories: { id: string; name: string; isDefault?: boolean }[] }>('/entity-categories');
    const places = categories.find((category) => category.name === 'Места');
    expect(places).toBeDefined();
    expect(categories.some((category) => category.id === 'projects')).toBe(true);
    await expect
      .poll(async () => (await storage<{ entities: { name: string; categoryId?: string }[] }>('/entities')).entities.find((entity) => entity.name === 'Парк Горького')?.categoryId)
      .toBe(places!.id);
  });

  test('a chip filters the notes by its entity until the filter is reset', async () => {
    await card('note-aaaa0001').getByRole('button', { name: 'Парк Горького' }).click();
    await expect.poll(() => page.locator('[data-note-card]').count()).toBe(1);
    await panel().getByRole('button', { name: 'Сбросить' }).click();
    await expect.poll(() => page.locator('[data-note-card]').count()).toBe(2);
  });

  test('a mood with a custom activity shows on the card and the activity is offered first after a reload', async () => {
    await page.getByRole('button', { name: 'Отметить настроение' }).click();
    const tracker = page.getByRole('dialog', { name: 'Настроение' });
    await expect.poll(() => tracker.getByText('Ровно', { exact: true }).first().isVisible()).toBe(true);
    await tracker.getByRole('button', { name: 'На подъёме' }).click();
    await page.screenshot({ path: artifactPath('mood-tracker-state.png') });
    await tracker.getByRole('button', { name: 'Дальше' }).click();
    await tracker.getByPlaceholder('Своё — и Enter').fill('Ярмарка');
    await tracker.getByPlaceholder('Своё — и Enter').press('Enter');
    await expect.poll(() => tracker.getByRole('button', { name: 'Ярмарка' }).getAttribute('aria-pressed')).toBe('true');
    await page.screenshot({ path: artifactPath('mood-tracker-activities.png') });
    await tracker.getByRole('button', { name: 'Сохранить' }).click();
    await tracker.waitFor({ state: 'detached' });

    await card('note-aaaa0001').getByRole('img', { name: 'Настроение: На подъёме' }).waitFor();
    await page.screenshot({ path: artifactPath('mood-card-glyph.png') });
    await expect.poll(async () => (await storage<{ notes: { id: string }[] }>('/notes?limit=10')).notes.length).toBe(1);

    await page.reload();
    await page.getByRole('button', { name: 'Отметить настроение' }).click();
    await page.getByRole('dialog', { name: 'Настроение' }).getByRole('button', { name: 'Дальше' }).click();
    const first = page.getByRole('dialog', { name: 'Настроение' }).locator('button[aria-pressed]').first();
    await expect.poll(() => first.textContent()).toBe('Ярмарка');
  });
});
