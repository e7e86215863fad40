import type { BrowserContext, Page } from 'playwright-core';

/** The password every test account is registered with. */
export const TEST_PASSWORD = 'quiet-thought-42';

/** A fresh address for a new account. */
export function freshEmail(prefix = 'reader'): string {
  return `${prefix}-${Date.now()}-${Math.random().toString(36).slice(2, 7)}@example.com`;
}

let clientCount = 0;

/** A client address of its own for each account the suite registers (the gateway trusts loopback as its proxy). */
export function nextClientAddress(): string {
  clientCount += 1;
  return `10.${process.pid % 250}.${Math.floor(clientCount / 250) % 250}.${(clientCount % 250) + 1}`;
}

/**
 * Registers a new account as a new user does: "Продолжить с Kov" on the
 * sign-in screen, the local provider's form, back into the application frame.
 */
export async function registerInApp(page: Page, gateway: string, email = freshEmail()): Promise<string> {
  await page.setExtraHTTPHeaders({ 'X-Forwarded-For': nextClientAddress() });
  await page.goto(`${gateway}/`);
  await page.getByRole('button', { name: /Продолжить с Kov/ }).click();
  await page.waitForURL(/\/auth\/kov\/start\?/);
  await page.locator('input[name="email"]').fill(email);
  await page.locator('input[name="password"]').fill(TEST_PASSWORD);
  await page.locator('button[name="mode"][value="register"]').click();
  await page.locator('[data-app-frame]').waitFor();
  return email;
}

/**
 * Finishes kov-server's connect page as it is shown: its one button when the
 * browser is signed in to Kov's provider, else the account's email and
 * password; waits until the browser is back in the application.
 */
export async function submitConnectPage(page: Page, email: string): Promise<void> {
  await page.waitForURL(/\/auth\/yandex\/start/);
  const backInApp = () => page.waitForURL((url) => !url.pathname.startsWith('/api/'));
  if ((await page.locator('input[name="password"]').count()) === 0) {
    await Promise.all([backInApp(), page.getByRole('button', { name: 'Подключить хранилище' }).click()]);
  } else {
    await page.locator('input[name="email"]').fill(email);
    await page.locator('input[name="password"]').fill(TEST_PASSWORD);
    await Promise.all([backInApp(), page.locator('form button[type="submit"]').first().click()]);
  }
  await page.locator('[data-app-frame]').waitFor();
}

/**
 * Connects the signed-in user's storage through kov-server's connect page in
 * this browser page (the same page a user reaches from the workspace) and
 * comes back to the application.
 */
export async function connectStorageInBrowser(page: Page, gateway: string, email: string): Promise<void> {
  await page.goto(`${gateway}/api/auth/yandex/start`);
  await submitConnectPage(page, email);
}

/** A new account, signed in and with its storage connected, in a fresh page of the context. */
export async function signedInWithStorage(context: BrowserContext, gateway: string): Promise<{ page: Page; email: string }> {
  const page = await context.newPage();
  const email = await registerInApp(page, gateway);
  await connectStorageInBrowser(page, gateway, email);
  return { page, email };
}
