import { chromium, type Browser, type Page } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import path from 'node:path';

/** Flags that keep Chromium quiet and self-contained on a machine without outside network. */
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** Starts headless Debian Chromium with a fresh, throw-away profile. */
export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

/** Folder for screenshots and other files kept from a test run. */
export function artifactPath(name: string): string {
  const dir = path.resolve(import.meta.dirname, '../../../build/artifacts');
  mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

/** Collects the page's uncaught errors so a test can assert there were none. */
export function collectPageErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return errors;
}
