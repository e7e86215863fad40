import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { CHROMIUM_ARGS, artifactPath, collectPageErrors } from './support/browser';

// The application against a real kov-server: sign-in, the local provider's
// registration, the loading screen, the frame, routing by path and sign-out.

const gateway = inject('gatewayOrigin');
const skipReason = 'needs build/bin/kov-server (not built yet), so there is no gateway to test against';
if (!gateway) console.warn(`app.e2e: skipped: ${skipReason}`);

let browser: Browser;

async function freshPage(viewport = { width: 1440, height: 960 }): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  return { context, page, errors: collectPageErrors(page) };
}

const signInHeading = (page: Page) => page.getByRole('heading', { name: 'Войдите, чтобы продолжить' });
const kovProvider = (page: Page) => page.getByRole('button', { name: /Продолжить с Kov/ });
const appFrame = (page: Page) => page.locator('[data-app-frame]');

/** Registers a new account through the local provider's page and waits for the application frame. */
async function register(page: Page): Promise<string> {
  const email = `reader-${Date.now()}-${Math.random().toString(36).slice(2, 7)}@example.com`;
  await page.goto(`${gateway}/`);
  await kovProvider(page).click();
  await page.waitForURL(/\/auth\/kov\/start\?/);
  await page.locator('input[name="email"]').fill(email);
  await page.locator('input[name="password"]').fill('quiet-thought-42');
  await page.locator('button[name="mode"][value="register"]').click();
  await appFrame(page).waitFor();
  return email;
}

describe.skipIf(!gateway)(`the application against kov-server${gateway ? '' : ` (skipped: ${skipReason})`}`, () => {
  beforeAll(async () => {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  });
  afterAll(async () => {
    await browser?.close();
  });

  test('a fresh profile shows the sign-in screen with the local provider', async () => {
    for (const viewport of [
      { width: 1440, height: 960 },
      { width: 390, height: 844 },
    ]) {
      const { context, page, errors } = await freshPage(viewport);
      await page.goto(`${gateway}/`);
      await expect.poll(() => signInHeading(page).isVisible()).toBe(true);
      await kovProvider(page).waitFor();
      expect(await page.getAttribute('html', 'lang')).toBe('ru');
      await page.waitForTimeout(700); // the preview's settle animation
      await page.screenshot({ path: artifactPath(`sign-in-${viewport.width}x${viewport.height}.png`), fullPage: true });
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      expect(overflow).toBeLessThanOrEqual(0);
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  test('registering with the local provider comes back signed in; a reload keeps the session', async () => {
    const { context, page, errors } = await freshPage();
    await register(page);
    expect(page.url()).not.toContain('access_token');
    expect(await page.evaluate(() => localStorage.getItem('kov.auth.tokens'))).toContain('accessToken');
    await page.reload();
    await appFrame(page).waitFor();
    expect(await signInHeading(page).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('"/statistics" opens the statistics view; back and forward switch the view', async () => {
    const { context, page } = await freshPage();
    await register(page);
    await page.goto(`${gateway}/statistics`);
    await expect.poll(() => appFrame(page).getAttribute('data-view')).toBe('stats');
    await page.goto(`${gateway}/`);
    await expect.poll(() => appFrame(page).getAttribute('data-view')).toBe('editor');
    await page.evaluate(() => {
      history.pushState(null, '', '/statistics');
      history.pushState(null, '', '/');
    });
    await page.goBack();
    await expect.poll(() => appFrame(page).getAttribute('data-view')).toBe('stats');
    await page.goBack();
    await expect.poll(() => appFrame(page).getAttribute('data-view')).toBe('editor');
    await page.goForward();
    await expect.poll(() => appFrame(page).getAttribute('data-view')).toBe('stats');
    await context.close();
  });

  test('when the profile cannot be loaded: "Повторить" recovers, "Выйти" signs out', async () => {
    const { context, page } = await freshPage();
    await register(page);
    const failProfile = (route: import('playwright-core').Route) =>
      route.fulfill({ status: 503, contentType: 'application/json', body: JSON.stringify({ message: 'Профиль недоступен' }) });
    await context.route(/\/auth\/me$/, failProfile);
    // Every load starts from a stored profile without settings; set as the page starts, so nothing the
    // page before still writes (its workspace settles after the frame shows) can put them back.
    await context.addInitScript(() => {
      const stored = localStorage.getItem('kov.auth.user');
      if (stored) localStorage.setItem('kov.auth.user', JSON.stringify({ ...JSON.parse(stored), settings: null }));
    });
    await page.reload();
    await page.getByText('Профиль недоступен').waitFor();
    await context.unroute(/\/auth\/me$/, failProfile);
    await page.getByRole('button', { name: 'Повторить' }).click();
    await appFrame(page).waitFor();

    await context.route(/\/auth\/me$/, failProfile);
    await page.reload();
    const refreshToken = await page.evaluate(() => JSON.parse(localStorage.getItem('kov.auth.tokens')!).refreshToken as string);
    await page.getByRole('button', { name: 'Выйти' }).click();
    await signInHeading(page).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('kov.auth.tokens'))).toBeNull();
    // The server forgot the session: its refresh token no longer works.
    await expect
      .poll(async () => {
        const answer = await page.request.post(`${gateway}/auth/refresh`, { data: { refreshToken } });
        return answer.status();
      })
      .toBeGreaterThanOrEqual(400);
    await page.reload();
    await signInHeading(page).waitFor();
    await context.close();
  });

  test('the provider list failing shows the error; "Повторить" loads it', async () => {
    const { context, page } = await freshPage();
    const failProviders = (route: import('playwright-core').Route) =>
      route.fulfill({ status: 503, contentType: 'application/json', body: JSON.stringify({ message: 'Сервис недоступен' }) });
    await context.route(/\/auth\/providers$/, failProviders);
    await page.goto(`${gateway}/`);
    await page.getByText('Не удалось связаться с сервисом авторизации.').waitFor();
    await page.getByText('Сервис недоступен').waitFor();
    expect(await kovProvider(page).count()).toBe(0);
    await context.unroute(/\/auth\/providers$/, failProviders);
    await page.getByRole('button', { name: 'Повторить' }).click();
    await kovProvider(page).waitFor();
    expect(await page.getByText('Не удалось связаться с сервисом авторизации.').count()).toBe(0);
    await context.close();
  });
});

