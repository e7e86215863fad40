import { afterAll, beforeAll, expect, inject, test } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser } from './support/browser';

// The stylesheet as the browser applies it: design values on the root, the
// entry animations and their reduced-motion form, and the touch frame.

let browser: Browser;
let page: Page;
beforeAll(async () => {
  browser = await launchBrowser();
  page = await browser.newPage();
  // The dev server compiles the whole application on this first request.
  await page.goto(`${inject('harnessOrigin')}/`, { timeout: 120_000 });
  await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--color-surface') !== '');
});
afterAll(async () => {
  await browser?.close();
});

function motion(reducedMotion: 'reduce' | 'no-preference') {
  return page.emulateMedia({ reducedMotion });
}

/** Computed animation and transition timings of a probe element with the given classes. */
function probe(className: string) {
  return page.evaluate((classes) => {
    const element = document.createElement('div');
    element.className = classes;
    document.body.append(element);
    const style = getComputedStyle(element);
    const result = {
      animationName: style.animationName,
      animationDuration: style.animationDuration,
      iterations: style.animationIterationCount,
      transitionDuration: style.transitionDuration,
    };
    element.remove();
    return result;
  }, className);
}

test('design values sit on the root element', async () => {
  const values = await page.evaluate(() => {
    const style = getComputedStyle(document.documentElement);
    return ['--color-surface', '--color-accent', '--app-radius', '--stats-heat-2'].map((name) => style.getPropertyValue(name).trim());
  });
  expect(values).toEqual(['#faf8f5', '#836c50', '12px', 'rgba(47, 143, 131, 0.34)']);
  expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(250, 248, 245)');
});

test.each([
  ['kov-block-entering', 'block-fade-in', '0.36s'],
  ['kov-floating-panel', 'panel-fade-in', '0.22s'],
  ['app-loading-orbit-ring', 'orbit-spin', '1.2s'],
])('%s plays %s for %s, and at once under reduced motion', async (className, name, duration) => {
  await motion('no-preference');
  expect(await probe(className)).toMatchObject({ animationName: name, animationDuration: duration });
  await motion('reduce');
  expect(await probe(className)).toMatchObject({ animationName: name, animationDuration: '0.001s', iterations: '1' });
});

test('the soft transition lasts 0.22 s, 1 ms under reduced motion', async () => {
  await motion('no-preference');
  expect((await probe('kov-soft-transition')).transitionDuration).toMatch(/^0\.22s(, 0\.22s)*$/);
  await motion('reduce');
  expect((await probe('kov-soft-transition')).transitionDuration).toMatch(/^0\.001s(, 0\.001s)*$/);
});

test('the touch class fixes the page and turns off rubber-banding', async () => {
  const style = await page.evaluate(() => {
    document.documentElement.classList.add('touch-app');
    const html = getComputedStyle(document.documentElement);
    const body = getComputedStyle(document.body);
    return [html.overflowY, html.overscrollBehaviorY, body.overflowY, body.overscrollBehaviorY];
  });
  expect(style).toEqual(['hidden', 'none', 'hidden', 'none']);
});
