// The front end as `make build` leaves it (built for the default service
// origin), served by a kov-server on a free port under either loopback name:
// the page calls the origin it was served from, so a new user signs in and
// reaches the workspace.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { freshEmail, registerInApp } from './support/accounts';
import { artifactPath, collectPageErrors, launchBrowser } from './support/browser';
import { BUILT_WEB_ROOT, startGateway, type Gateway } from './support/gateway';

let browser: Browser;
const servers: { gateway: Gateway; dataDir: string }[] = [];

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  for (const { gateway, dataDir } of servers) {
    gateway.child.kill('SIGTERM');
    rmSync(dataDir, { recursive: true, force: true });
  }
});

describe('the built front end on any address', () => {
  test.each(['127.0.0.1', 'localhost'])('served on %s and a free port, a new user signs in', async (host) => {
    const dataDir = mkdtempSync(path.join(tmpdir(), 'kov-e2e-served-'));
    const gateway = await startGateway({ dataDir, host, webRoot: BUILT_WEB_ROOT, logName: `e2e-served-${host}.log` });
    expect(gateway).not.toBeNull();
    servers.push({ gateway: gateway!, dataDir });
    const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    const calls: string[] = [];
    page.on('request', (request) => calls.push(new URL(request.url()).origin));
    await registerInApp(page, gateway!.origin, freshEmail(`served-${host}`));
    await page.getByRole('button', { name: 'Подключить Yandex Disk' }).waitFor();
    await page.screenshot({ path: artifactPath(`served-origin-${host}.png`) });
    expect(new Set(calls)).toEqual(new Set([gateway!.origin]));
    expect(errors).toEqual([]);
    await context.close();
  });
});
