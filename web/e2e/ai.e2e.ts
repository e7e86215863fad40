import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { format } from 'date-fns';
import { ru } from 'date-fns/locale';
import { createBlock, createDocument } from '../core';
import { buildNoteContent } from '../api/storage/note-envelope';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { signedInWithStorage } from './support/accounts';

// The AI views on the harness page against a real kov-server, as a new user
// meets them: an account registered and its storage connected in the app,
// a few notes written, then the details panel's analysis and the note-link
// suggester while writing a second note on the same topic.

const gateway = inject('gatewayOrigin');
const harnessOrigin = inject('harnessOrigin');
const skipReason = 'needs build/bin/kov-server (not built yet), so there is no gateway to test against';
if (!gateway) console.warn(`ai.e2e: skipped: ${skipReason}`);

const SLEEP_NOTE = {
  id: 'note-sleep001',
  title: 'Сон и режим',
  text: [
    'Всю неделю плохо спал и просыпался в четыре утра. Сон рваный, утром тяжёлая голова и усталость до обеда.',
    'Вечером читал «Мастер и Маргарита» и заметил, что после чтения засыпаю быстрее, чем после телефона.',
    'Хочу наладить режим сна: ложиться до полуночи, убрать кофе после обеда и гулять перед сном.',
  ],
};
const INSOMNIA_NOTE = {
  id: 'note-sleep002',
  title: 'Бессонница',
  text: ['Снова бессонница: сон не приходит до трёх ночи, утром усталость и раздражение. Режим сна сбился после отпуска, кофе вечером точно лишний.'],
};
const GARDEN_NOTE = {
  id: 'note-garden01',
  title: 'Огород',
  text: ['Посадил томаты и огурцы на грядке у забора, полил компостным чаем. Рассада окрепла, осталось подвязать стебли.'],
};

let browser: Browser;
let page: Page;
let errors: string[] = [];
let token = '';
const similarRequests: string[] = [];

async function storeNote(note: { id: string; title: string; text: string[] }): Promise<void> {
  const doc = createDocument(note.text.map((line) => createBlock('paragraph', [{ text: line, marks: [] }])), note.id);
  const answer = await fetch(`${gateway}/api/notes/${note.id}`, {
    method: 'PUT',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title: note.title, content: buildNoteContent(doc) }),
  });
  expect(answer.status).toBe(200);
}

async function storedEntities(noteId: string): Promise<{ id: string; name: string; type: string }[]> {
  const answer = await fetch(`${gateway}/api/notes/${noteId}`, { headers: { Authorization: `Bearer ${token}` } });
  const note = (await answer.json()) as { content: string };
  return (JSON.parse(note.content) as { entities?: { id: string; name: string; type: string }[] }).entities ?? [];
}

const harnessEntities = () => page.evaluate(() => (window as unknown as { aiHarness: { active(): { entities: { id: string; type: string; name: string }[] } } }).aiHarness.active().entities);

describe.skipIf(!gateway)(`AI analysis and note-link suggestions${gateway ? '' : ` (skipped: ${skipReason})`}`, () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
    const signedIn = await signedInWithStorage(context, gateway);
    const tokens = await signedIn.page.evaluate(() => localStorage.getItem('kov.auth.tokens'));
    token = (JSON.parse(tokens!) as { accessToken: string }).accessToken;
    for (const note of [GARDEN_NOTE, INSOMNIA_NOTE, SLEEP_NOTE]) await storeNote(note);

    page = await context.newPage();
    errors = collectPageErrors(page);
    page.on('request', (request) => {
      if (request.url().endsWith('/ai/similar')) similarRequests.push(request.postData() ?? '');
    });
    const harness = `${harnessOrigin}/e2e/harness/ai.html?gateway=${encodeURIComponent(gateway)}`;
    await page.goto(harness);
    await page.evaluate((value) => localStorage.setItem('kov.auth.tokens', value), tokens!);
    await page.goto(harness);
    await page.locator('main[data-connected="true"]').waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    expect(errors).toEqual([]);
  });

  test('"Детали заметки" shows the counts, a summary, themes and related notes; an entity is added and a related note linked', async () => {
    await page.getByRole('button', { name: `Открыть ${SLEEP_NOTE.title}` }).click();
    await page.locator('[data-kov-editable="true"]').getByText('Всю неделю плохо спал').waitFor();
    await page.getByRole('button', { name: 'Детали заметки' }).click();

    const dialog = page.getByRole('dialog', { name: 'Детали' });
    const insights = dialog.getByRole('region', { name: 'Анализ заметки' });
    await insights.getByText('Кратко').waitFor();
    expect(await insights.getByText('Темы').isVisible()).toBe(true);
    expect(await insights.locator('.kov-details-pill').count()).toBeGreaterThan(0);
    expect(await insights.getByText(/Локальный анализ/).isVisible()).toBe(true);
    await dialog.getByText('Похожие заметки').waitFor();
    const linkInsomnia = dialog.getByRole('button', { name: `Связать с заметкой ${INSOMNIA_NOTE.title}` });
    expect(await linkInsomnia.isVisible()).toBe(true);
    expect(await dialog.getByRole('button', { name: `Связать с заметкой ${GARDEN_NOTE.title}` }).count()).toBe(0);

    const words = SLEEP_NOTE.text.join(' ').split(/\s+/).length;
    expect(await dialog.getByText(String(words), { exact: true }).isVisible()).toBe(true);
    const savedAt = await page.evaluate(() => (window as unknown as { aiHarness: { lastSavedAt(): string } }).aiHarness.lastSavedAt());
    expect(await dialog.getByText(format(Date.parse(savedAt), "d MMM yyyy 'в' HH:mm", { locale: ru })).isVisible()).toBe(true);
    await page.screenshot({ path: artifactPath('ai-details-panel.png') });

    const book = insights.locator('li', { hasText: 'Мастер и Маргарита' });
    expect(await book.getByText('Книга').isVisible()).toBe(true);
    await book.getByRole('button', { name: 'Добавить', exact: true }).click();
    await expect.poll(() => book.count()).toBe(0);
    expect(await harnessEntities()).toContainEqual(expect.objectContaining({ type: 'book', name: 'Мастер и Маргарита' }));

    await linkInsomnia.click();
    await expect.poll(() => linkInsomnia.count()).toBe(0);
    await dialog.getByRole('button', { name: `Открыть связанную заметку ${INSOMNIA_NOTE.title}` }).waitFor();
    await page.screenshot({ path: artifactPath('ai-details-linked.png') });

    await dialog.getByRole('button', { name: 'Закрыть' }).click();
    await expect
      .poll(() => storedEntities(SLEEP_NOTE.id), { timeout: 10_000 })
      .toEqual(
        expect.arrayContaining([
          expect.objectContaining({ type: 'book', name: 'Мастер и Маргарита' }),
          expect.objectContaining({ id: INSOMNIA_NOTE.id, type: 'note', name: INSOMNIA_NOTE.title }),
        ]),
      );
  });

  test('writing a second note on the same topic, the suggester offers the first after a pause; "Связать" links it once', async () => {
    await page.getByRole('button', { name: 'Новая заметка' }).click();
    await page.getByRole('textbox', { name: 'Название' }).fill('Опять про сон');
    const editable = page.locator('[data-kov-editable="true"]');
    await editable.click();
    const before = similarRequests.length;
    await page.keyboard.type('Снова всю неделю плохо сплю и просыпаюсь в четыре утра. Сон рваный, утром тяжёлая голова. ', { delay: 15 });
    await page.keyboard.type('Чтение перед сном помогает засыпать быстрее, чем телефон.', { delay: 15 });

    const card = page.getByRole('status').filter({ hasText: SLEEP_NOTE.title });
    await card.waitFor({ timeout: 15_000 });
    expect(similarRequests.length - before).toBe(1);
    expect(JSON.parse(similarRequests.at(-1)!)).toMatchObject({ limit: 3 });
    await page.screenshot({ path: artifactPath('ai-link-suggestion.png') });

    await card.getByRole('button', { name: `Связать с заметкой ${SLEEP_NOTE.title}` }).click();
    await expect.poll(() => card.count()).toBe(0);
    const linked = (await harnessEntities()).filter((entity) => entity.id === SLEEP_NOTE.id);
    expect(linked).toEqual([{ id: SLEEP_NOTE.id, name: SLEEP_NOTE.title, type: 'note' }]);

    await editable.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Завтра попробую лечь до полуночи, убрать телефон из спальни и погулять вечером перед сном. '.repeat(2), { delay: 5 });
    await page.waitForTimeout(2500);
    expect(await page.getByRole('status').filter({ hasText: SLEEP_NOTE.title }).count()).toBe(0);
    expect((await harnessEntities()).filter((entity) => entity.id === SLEEP_NOTE.id)).toHaveLength(1);
  });
});
