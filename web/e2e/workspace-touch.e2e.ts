import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { signedInWithStorage } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';

const gateway = inject('gatewayOrigin');
let browser: Browser;

/**
 * A one-finger drag through the page's touch input, in small steps; the finger
 * rests before it lifts, so the drag ends without a fling (the browser spends
 * the next tap on stopping a fling).
 */
async function touchDrag(cdp: CDPSession, from: { x: number; y: number }, to: { x: number; y: number }, steps = 8) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [from] });
  for (let step = 1; step <= steps; step++) {
    const x = from.x + ((to.x - from.x) * step) / steps;
    const y = from.y + ((to.y - from.y) * step) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  }
  await new Promise((resolve) => setTimeout(resolve, 150));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function writeNote(page: Page, title: string) {
  await page.getByRole('button', { name: 'Новая заметка' }).click();
  await page.getByPlaceholder('Название').fill(title);
  await page.locator('.kov-editor-work-area .kov-editable').click();
  await page.keyboard.type(`текст: ${title}`);
  await page.locator('.kov-save-dot[data-save-state="saved"]').waitFor({ timeout: 10_000 });
}

describe.skipIf(gateway === '')('the workspace on a touch phone (390 × 844)', () => {
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  test('an edge swipe opens the notes; a leftward swipe on a card reveals delete, which removes the note', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const { page } = await signedInWithStorage(context, gateway);
    const errors = collectPageErrors(page);
    const cdp = await context.newCDPSession(page);
    await page.locator('.kov-editor-work-area .kov-editable').waitFor({ timeout: 15_000 });
    await writeNote(page, 'Останется');
    await writeNote(page, 'Уйдёт свайпом');

    // A touch 60 px from the edge is not an edge swipe.
    await touchDrag(cdp, { x: 60, y: 400 }, { x: 200, y: 410 });
    expect(await page.locator('aside[data-drawer-open="true"]').count()).toBe(0);
    await touchDrag(cdp, { x: 8, y: 400 }, { x: 140, y: 410 });
    await page.locator('aside[data-drawer-open="true"]').waitFor();
    const card = page.getByRole('button', { name: 'Уйдёт свайпом' });
    await card.waitFor();
    const box = (await card.boundingBox())!;
    await touchDrag(cdp, { x: box.x + box.width - 30, y: box.y + box.height / 2 }, { x: box.x + box.width - 130, y: box.y + box.height / 2 });
    const remove = page.getByRole('button', { name: 'Удалить заметку' });
    await remove.waitFor();
    await page.screenshot({ path: artifactPath('workspace-touch-swipe.png') });
    const deletedId = new URL(page.url()).searchParams.get('noteId');
    const asked: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'GET') asked.push(new URL(request.url()).pathname);
    });
    await remove.tap();
    await card.waitFor({ state: 'detached' });
    // The open note went: the sidebar closes and the most recent remaining note opens.
    await page.locator('aside[data-drawer-open="false"]').waitFor();
    await expect.poll(() => page.getByPlaceholder('Название').inputValue()).toBe('Останется');
    // The address moves to the open note; the deleted one is never asked for again.
    await expect.poll(() => new URL(page.url()).searchParams.get('noteId')).not.toBe(deletedId);
    expect(asked.filter((path) => path === `/notes/${deletedId}`)).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });
});
