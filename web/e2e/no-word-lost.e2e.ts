// Every way of losing words, tried against a real kov-server with the fault
// injected: the server killed (-9) or paused (SIGSTOP) while typing, a page
// reloaded at once, an access token about to run out, two pages on one
// account, a conflict, a renderer that crashes, keys typed through a note
// switch. Each test checks what the server holds and what the note shows.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { signedInWithStorage, submitConnectPage, TEST_PASSWORD } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { faultyServer, openNoteId, storedNoteText, type FaultyServer } from './support/faults';
import { buildNoteContent } from '../api/storage/note-envelope';
import { createBlock, createDocument } from '../core/model/document';
import { saveNoteThroughApi, words } from './support/notes';

const gateway = inject('gatewayOrigin');
let browser: Browser;
/** The server of the tests that do not stop it (the page-wide one counts registrations for every suite). */
let calm: FaultyServer;
const servers: FaultyServer[] = [];
const contexts: BrowserContext[] = [];

const editor = (page: Page) => page.locator('.kov-editor-work-area .kov-editable');
const saved = (page: Page) => page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 15_000 });
const statusLine = (page: Page) => page.locator('.kov-save-status');
const RESTORED = 'Восстановлен несохранённый текст';

async function ownServer(name: string, env: Record<string, string> = {}): Promise<FaultyServer> {
  const server = await faultyServer(name, env);
  if (server === null) throw new Error('kov-server is not built');
  servers.push(server);
  return server;
}

/** A new account on the origin with its storage connected, in a fresh context. */
async function newUser(origin: string): Promise<{ context: BrowserContext; page: Page; email: string; errors: string[] }> {
  const context = await browser.newContext({ viewport: { width: 1200, height: 820 } });
  contexts.push(context);
  const { page, email } = await signedInWithStorage(context, origin);
  const errors = collectPageErrors(page);
  await editor(page).waitFor({ timeout: 15_000 });
  return { context, page, email, errors };
}

/** Writes a note from the blank one the workspace opens, waits until it is saved, and answers its id. */
async function writeNote(page: Page, title: string, body: string): Promise<string> {
  await page.getByPlaceholder('Название').fill(title);
  await editor(page).click();
  await page.keyboard.type(body);
  await saved(page);
  await expect.poll(() => openNoteId(page)).not.toBeNull();
  return openNoteId(page)!;
}

async function typeAtEnd(page: Page, text: string, delay = 0): Promise<void> {
  await editor(page).click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text, { delay });
}

/** Opens the address until the page answers again (the server may still be starting). */
async function openUntilUp(page: Page, address: string): Promise<void> {
  for (let attempt = 0; attempt < 40; attempt += 1) {
    const answer = await page.goto(address).catch(() => null);
    if (answer?.ok() === true) return;
    await page.waitForTimeout(500);
  }
  throw new Error(`${address} did not answer`);
}

/** Two pages of one account on one note; the second page's next save conflicts. Answers the note id. */
async function conflictingPages(page: Page, context: BrowserContext): Promise<{ second: Page; noteId: string }> {
  const noteId = await writeNote(page, 'Общая', 'Начало.');
  const second = await context.newPage();
  await second.goto(`${new URL(page.url()).origin}/?noteId=${encodeURIComponent(noteId)}`);
  await expect.poll(() => editor(second).innerText(), { timeout: 15_000 }).toContain('Начало.');
  await page.bringToFront();
  await typeAtEnd(page, ' Из первой вкладки.');
  await saved(page);
  await second.bringToFront();
  await typeAtEnd(second, ' Из второй вкладки.');
  await second.getByRole('alert').filter({ hasText: 'Заметка изменилась в другом окне.' }).waitFor({ timeout: 10_000 });
  return { second, noteId };
}

describe.skipIf(gateway === '')('no word is lost', () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    calm = await ownServer('calm');
  });
  afterAll(async () => {
    for (const context of contexts) await context.close().catch(() => undefined);
    await browser?.close();
    for (const server of servers) await server.close();
  });

  test('the server is killed while typing: after it returns, the reopened note shows the words, says so, and the server holds them', async () => {
    const server = await ownServer('killed');
    const { page } = await newUser(server.origin);
    const noteId = await writeNote(page, 'Дневник', 'Утро.');
    await server.kill();
    await typeAtEnd(page, ' Слова, которые сервер не услышал.');
    await page.waitForTimeout(1200);
    const address = page.url();
    // The page goes while the server is down (an error page would reload itself once the server is back).
    await page.goto('about:blank');
    await server.restart();
    await openUntilUp(page, address);
    await expect.poll(() => editor(page).innerText(), { timeout: 15_000 }).toContain('сервер не услышал');
    await page.getByRole('status').filter({ hasText: RESTORED }).waitFor();
    await saved(page);
    await page.screenshot({ path: artifactPath('no-word-lost-restored.png') });
    expect(await storedNoteText(page, noteId)).toContain('Слова, которые сервер не услышал.');
  });

  test('a 70 KiB note reloaded 50 ms after typing: the words come back and are saved at the next open', async () => {
    const { page } = await newUser(calm.origin);
    const long = words(7000, 'слово');
    expect(new TextEncoder().encode(long).length).toBeGreaterThan(70 * 1024);
    await saveNoteThroughApi(page, 'note-long-70k', 'Длинная', long);
    await page.goto(`${calm.origin}/?noteId=note-long-70k`);
    await expect.poll(() => editor(page).innerText(), { timeout: 20_000 }).toContain('слово6999');
    await typeAtEnd(page, ' Конец длинной заметки.');
    await page.waitForTimeout(50);
    await page.reload();
    await expect.poll(() => editor(page).innerText(), { timeout: 20_000 }).toContain('Конец длинной заметки.');
    await saved(page);
    await expect.poll(() => storedNoteText(page, 'note-long-70k'), { timeout: 10_000 }).toContain('Конец длинной заметки.');
  });

  test('leaving the page when the token is due for refresh sends the words with the token held', async () => {
    const server = await ownServer('ttl', { KOV_ACCESS_TOKEN_TTL: '45' });
    const { context, page } = await newUser(server.origin);
    const noteId = await writeNote(page, 'Перед уходом', 'Начало.');
    // Past the refresh margin (30 s before expiry), before the expiry itself.
    await page.waitForTimeout(16_000);
    await typeAtEnd(page, ' Последние слова.');
    await page.close({ runBeforeUnload: true });
    const check = await context.newPage();
    await check.goto(`${server.origin}/?noteId=${encodeURIComponent(noteId)}`);
    await expect.poll(() => storedNoteText(check, noteId), { timeout: 10_000 }).toContain('Последние слова.');
    await expect.poll(() => editor(check).innerText(), { timeout: 15_000 }).toContain('Последние слова.');
  });

  test('the tab closes while a save hangs: nothing is sent beside it, and every word is there at the next open', async () => {
    const server = await ownServer('hung');
    const { context, page } = await newUser(server.origin);
    const noteId = await writeNote(page, 'Зависший сервер', 'Раз.');
    server.pause();
    await typeAtEnd(page, ' Два.');
    await page.waitForTimeout(900);
    await typeAtEnd(page, ' Три.');
    await page.close({ runBeforeUnload: true });
    server.resume();
    const next = await context.newPage();
    await next.goto(`${server.origin}/?noteId=${encodeURIComponent(noteId)}`);
    await expect.poll(() => editor(next).innerText(), { timeout: 20_000 }).toContain('Раз. Два. Три.');
    await saved(next);
    expect(await storedNoteText(next, noteId)).toContain('Раз. Два. Три.');
  });

  test('words typed after a conflict survive signing out: after signing in again they are offered and restored', async () => {
    const { context, page, email } = await newUser(calm.origin);
    const { second } = await conflictingPages(page, context);
    await typeAtEnd(second, ' После конфликта.');
    await page.close();
    await second.getByRole('button', { name: 'Список заметок' }).click();
    await second.locator('.kov-account-button').click();
    await second.getByRole('button', { name: 'Выйти' }).click();
    await second.getByRole('heading', { name: 'Войдите, чтобы продолжить' }).waitFor();
    // The sign-in screen has its providers at once.
    await second.getByRole('button', { name: /Продолжить с Kov/ }).click();
    await second.waitForURL(/\/auth\/kov\/start\?/);
    await second.locator('input[name="email"]').fill(email);
    await second.locator('input[name="password"]').fill(TEST_PASSWORD);
    await second.locator('button[name="mode"][value="signin"]').click();
    const connect = second.getByRole('button', { name: 'Подключить Yandex Disk' });
    await editor(second).or(connect).first().waitFor({ timeout: 15_000 });
    if ((await connect.count()) > 0) {
      await connect.click();
      await submitConnectPage(second, email);
    }
    await editor(second).waitFor({ timeout: 15_000 });
    const offer = second.getByRole('status').filter({ hasText: 'Несохранённый текст' });
    await offer.waitFor({ timeout: 15_000 });
    await offer.getByRole('button', { name: 'Восстановить несохранённый текст' }).click();
    await expect.poll(() => editor(second).innerText()).toContain('После конфликта.');
    await saved(second);
    expect(await storedNoteText(second, openNoteId(second)!)).toContain('Из второй вкладки. После конфликта.');
  });

  test('the server comes back: the waiting words are saved by themselves, and the header says what happens', async () => {
    const server = await ownServer('back');
    const { page } = await newUser(server.origin);
    // A blank new note shows no unsaved dot.
    expect(await page.locator('.kov-save-dot').getAttribute('data-save-state')).not.toBe('dirty');
    const noteId = await writeNote(page, 'Восемь предложений', 'Начало.');
    await server.kill();
    const sentences = Array.from({ length: 8 }, (_, index) => ` Предложение ${index + 1}.`).join('');
    await typeAtEnd(page, sentences);
    await expect.poll(() => statusLine(page).innerText(), { timeout: 15_000 }).toBe('Нет связи с сервером — сохраним, когда появится');
    await page.screenshot({ path: artifactPath('no-word-lost-offline.png') });
    await server.restart();
    await expect.poll(() => statusLine(page).innerText(), { timeout: 40_000 }).toBe('Сохранено');
    expect(await storedNoteText(page, noteId)).toContain('Предложение 8.');
  });

  test('"Загрузить сохранённую" asks first, and the words on the screen are kept in the note\'s history', async () => {
    const { context, page } = await newUser(calm.origin);
    const { second, noteId } = await conflictingPages(page, context);
    const question = new Promise<string>((resolve) => second.once('dialog', (dialog) => void dialog.accept().then(() => resolve(dialog.message()))));
    await second.getByRole('button', { name: 'Загрузить сохранённую' }).click();
    expect(await question).toMatch(/^Загрузить сохранённую версию\?/);
    await expect.poll(() => editor(second).innerText()).toContain('Из первой вкладки.');
    const kept = await second.evaluate(async (id) => {
      const headers = { Authorization: `Bearer ${(JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string }).accessToken}` };
      const list = (await (await fetch(`/api/notes/${encodeURIComponent(id)}/revisions`, { headers })).json()) as { revisions: { id: string; kind: string }[] };
      const conflict = list.revisions.find((revision) => revision.kind === 'conflict');
      if (conflict === undefined) return null;
      return ((await (await fetch(`/api/notes/${encodeURIComponent(id)}/revisions/${encodeURIComponent(conflict.id)}`, { headers })).json()) as { content: string }).content;
    }, noteId);
    expect(kept).toContain('Из второй вкладки.');
  });

  test('two pages each add an entity: the catalog keeps both', async () => {
    const { context, page } = await newUser(calm.origin);
    await writeNote(page, 'Встреча', 'Разговор.');
    const second = await context.newPage();
    await second.goto(calm.origin);
    await editor(second).waitFor({ timeout: 15_000 });
    for (const [target, name] of [
      [page, 'Алиса Первая'],
      [second, 'Борис Второй'],
    ] as const) {
      await target.bringToFront();
      await target.getByRole('button', { name: 'Сущности заметки' }).click();
      await target.getByPlaceholder('Например: Гарри Поттер, KOV, Анна').fill(name);
      await target.keyboard.press('Enter');
      await target.waitForTimeout(600);
    }
    const catalog = await page.evaluate(async () => {
      const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
      const answer = await fetch('/api/entities', { headers: { Authorization: `Bearer ${tokens.accessToken}` } });
      return ((await answer.json()) as { entities: { name: string }[] }).entities.map((entity) => entity.name);
    });
    expect(catalog).toEqual(expect.arrayContaining(['Алиса Первая', 'Борис Второй']));
  });

  test('a renderer that dies 100 ms after typing leaves the words in browser storage; the next page puts them back and saves them', async () => {
    const { context, page } = await newUser(calm.origin);
    const noteId = await writeNote(page, 'Крах', 'Начало.');
    const cdp = await context.newCDPSession(page);
    // Written at once on the first change of a burst: the words of the burst before stay too.
    await typeAtEnd(page, ' Первое.');
    await page.waitForTimeout(1200);
    await page.keyboard.type('!');
    await page.waitForTimeout(100);
    void cdp.send('Page.crash').catch(() => undefined);
    await page.waitForEvent('crash', { timeout: 5000 }).catch(() => undefined);
    const next = await context.newPage();
    await next.goto(`${calm.origin}/?noteId=${encodeURIComponent(noteId)}`);
    await expect.poll(() => editor(next).innerText(), { timeout: 20_000 }).toContain('Начало. Первое.!');
    await saved(next);
    expect(await storedNoteText(next, noteId)).toContain('Начало. Первое.!');
  });

  test('keys typed through a note switch all go to the note they were typed into', async () => {
    const { page, errors } = await newUser(calm.origin);
    const other = await writeNote(page, 'Другая', 'Текст другой.');
    await page.getByRole('button', { name: 'Новая заметка' }).click();
    const noteId = await writeNote(page, 'Эта', 'Старт');
    // Latin letters: the test keyboard sends key presses for them (letters off its layout arrive without one).
    const text = Array.from({ length: 30 }, (_, index) => ` words${String(index).padStart(2, '0')}`).join('');
    expect(text).toHaveLength(240);
    await typeAtEnd(page, '');
    const typing = page.keyboard.type(text, { delay: 12 });
    await page.waitForTimeout(900);
    await page.evaluate((id) => {
      window.history.pushState(window.history.state, '', `/?noteId=${encodeURIComponent(id)}`);
      window.dispatchEvent(new PopStateEvent('popstate'));
    }, other);
    await typing;
    await expect.poll(() => storedNoteText(page, noteId), { timeout: 15_000 }).toContain(`Старт${text}`);
    expect(await storedNoteText(page, other)).not.toContain('words');
    expect(errors).toEqual([]);
  });

  test('a note link keeps navigating after "Открыть заметку" and Back', async () => {
    const { page, errors } = await newUser(calm.origin);
    await saveNoteThroughApi(page, 'note-link-target', 'Цель', 'Текст цели');
    const link = { type: 'noteLink', attrs: { noteId: 'note-link-target', noteTitle: 'Цель' } };
    const content = buildNoteContent(createDocument([createBlock('paragraph', [{ text: 'См. ', marks: [] }, { text: 'Цель', marks: [link] }, { text: ' тут', marks: [] }] as never)], 'note-link-source'), [], null);
    const status = await page.evaluate(async (body) => {
      const token = (JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string }).accessToken;
      const answer = await fetch('/api/notes/note-link-source', { method: 'PUT', headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' }, body });
      return answer.status;
    }, JSON.stringify({ title: 'Источник', content }));
    expect(status).toBe(200);
    await page.goto(`${calm.origin}/?noteId=note-link-source`);
    await expect.poll(() => editor(page).innerText(), { timeout: 15_000 }).toContain('См.');
    for (let round = 0; round < 2; round += 1) {
      await page.locator('.kov-note-link').hover();
      const card = page.locator('.kov-note-preview');
      await card.getByRole('button', { name: 'Открыть заметку' }).click();
      await expect.poll(() => openNoteId(page), { timeout: 10_000 }).toBe('note-link-target');
      await page.goBack();
      await expect.poll(() => editor(page).innerText(), { timeout: 10_000 }).toContain('См.');
    }
    await page.locator('.kov-note-link').click();
    await expect.poll(() => openNoteId(page), { timeout: 10_000 }).toBe('note-link-target');
    expect(errors).toEqual([]);
  });
});
