// One sign-in on a local install: after "Продолжить с Kov" the browser stays
// signed in to kov-server's provider, so the storage connect page shows the
// account with one button and asks for no password; a sign-in cookie of
// another account never connects this one.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { freshEmail, registerInApp, TEST_PASSWORD } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';

const gateway = inject('gatewayOrigin');
const PROVIDER_COOKIE = 'kov_provider_session';
let browser: Browser;

const storageCard = (page: Page) => page.getByRole('button', { name: 'Подключить Yandex Disk' });
const editor = (page: Page) => page.locator('.kov-editor-work-area .kov-editable');
const oneButton = (page: Page) => page.getByRole('button', { name: 'Подключить хранилище' });
const passwordFields = (page: Page) => page.locator('input[type="password"]');

/** A new account registered in a fresh browser context, on its workspace's storage card. */
async function newUser(prefix: string): Promise<{ context: BrowserContext; page: Page; email: string; errors: string[] }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  const email = await registerInApp(page, gateway, freshEmail(prefix));
  await storageCard(page).waitFor();
  return { context, page, email, errors };
}

/** From the workspace's storage card to kov-server's connect page. */
async function openConnectPage(page: Page): Promise<void> {
  await storageCard(page).click();
  await page.waitForURL(/\/auth\/yandex\/start/);
}

async function providerCookie(context: BrowserContext) {
  const cookie = (await context.cookies()).find((c) => c.name === PROVIDER_COOKIE);
  if (!cookie) throw new Error('no provider session cookie');
  return cookie;
}

beforeAll(async () => {
  if (gateway !== '') browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

describe.skipIf(gateway === '')('one sign-in on a local install', () => {
  test('a new user types the password once: the connect page shows the account and one button', async () => {
    const { context, page, email, errors } = await newUser('one-sign-in');
    const cookie = await providerCookie(context);
    expect(cookie).toMatchObject({ httpOnly: true, sameSite: 'Lax', path: '/' });

    await openConnectPage(page);
    await oneButton(page).waitFor();
    expect(await passwordFields(page).count()).toBe(0);
    expect(await page.locator('input[name="email"]').count()).toBe(0);
    expect(await page.getByRole('button').count()).toBe(1);
    await page.getByText(email, { exact: true }).waitFor();
    await page.screenshot({ path: artifactPath('one-sign-in-connect.png') });

    await Promise.all([page.waitForURL((url) => !url.pathname.startsWith('/api/')), oneButton(page).click()]);
    await editor(page).waitFor({ timeout: 15_000 });
    expect(await storageCard(page).count()).toBe(0);
    // Connected for good: a reload opens the notes, not the storage card.
    await page.reload();
    await editor(page).waitFor({ timeout: 15_000 });

    // Signing out of the app ends the browser's sign-in too: the cookie is
    // gone and the connect page asks for the email and password again.
    await page.getByRole('button', { name: 'Список заметок' }).click();
    await page.locator('.kov-account-button').click();
    await page.getByRole('button', { name: 'Выйти' }).click();
    await page.getByRole('heading', { name: 'Войдите, чтобы продолжить' }).waitFor();
    await expect.poll(async () => (await context.cookies()).some((c) => c.name === PROVIDER_COOKIE)).toBe(false);
    await page.goto(`${gateway}/api/auth/yandex/start`);
    await passwordFields(page).waitFor();
    expect(await oneButton(page).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  test("another account's sign-in cookie never connects this one; its own email and password still do", async () => {
    const mine = await newUser('mine');
    const other = await newUser('other');
    const otherCookie = await providerCookie(other.context);

    // The page was shown for this account; then the browser's sign-in turns
    // into the other account's before the button is pressed.
    await openConnectPage(mine.page);
    await mine.page.getByText(mine.email, { exact: true }).waitFor();
    await mine.context.addCookies([otherCookie]);
    await oneButton(mine.page).click();
    await mine.page.getByRole('alert').waitFor();
    expect(new URL(mine.page.url()).pathname).toMatch(/\/auth\/yandex\/start$/);
    expect(await passwordFields(mine.page).count()).toBe(1);
    await mine.page.screenshot({ path: artifactPath('one-sign-in-fallback.png') });

    // Neither account was connected.
    for (const user of [mine, other]) {
      await user.page.goto(`${gateway}/`);
      await storageCard(user.page).waitFor();
    }

    // The page now names the other account, never this one; "Войти в другой
    // аккаунт" leads to the password form, where this account connects.
    await openConnectPage(mine.page);
    await mine.page.getByText(other.email, { exact: true }).waitFor();
    expect(await mine.page.getByText(mine.email).count()).toBe(0);
    await mine.page.getByRole('link', { name: 'Войти в другой аккаунт' }).click();
    await mine.page.locator('input[name="email"]').fill(mine.email);
    await mine.page.locator('input[name="password"]').fill(TEST_PASSWORD);
    await Promise.all([
      mine.page.waitForURL((url) => !url.pathname.startsWith('/api/')),
      mine.page.getByRole('button', { name: 'Подключить', exact: true }).click(),
    ]);
    await editor(mine.page).waitFor({ timeout: 15_000 });
    await other.page.reload();
    await storageCard(other.page).waitFor();

    expect([...mine.errors, ...other.errors]).toEqual([]);
    await mine.context.close();
    await other.context.close();
  });
});
