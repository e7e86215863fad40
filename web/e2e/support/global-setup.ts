import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createServer as createViteServer, type ViteDevServer } from 'vite';
import type { TestProject } from 'vitest/node';
import { freePort, startGateway } from './gateway';

const webRoot = path.resolve(import.meta.dirname, '../..');

declare module 'vitest' {
  export interface ProvidedContext {
    /** Origin of the kov-server gateway that also serves the built front end; empty when no server binary exists. */
    gatewayOrigin: string;
    /** Origin of the Vite server that serves the harness pages under /e2e/harness/. */
    harnessOrigin: string;
  }
}

export default async function setup(project: TestProject) {
  const dataDir = mkdtempSync(path.join(tmpdir(), 'kov-e2e-'));
  const vite: ViteDevServer = await createViteServer({
    root: webRoot,
    configFile: path.join(webRoot, 'vite.config.ts'),
    server: { port: await freePort(), strictPort: true, host: '127.0.0.1', hmr: false },
    logLevel: 'error',
  });
  await vite.listen();
  const harnessOrigin = vite.resolvedUrls?.local[0]?.replace(/\/$/, '') ?? '';
  // Every suite's accounts register from this one address: the limit of real clients would stop them.
  const gateway = await startGateway({ dataDir, allowOrigin: harnessOrigin, env: { KOV_REGISTRATIONS_PER_ADDRESS: '1000' } }).catch(async (error: unknown) => {
    await vite.close();
    throw error;
  });

  project.provide('gatewayOrigin', gateway?.origin ?? '');
  project.provide('harnessOrigin', harnessOrigin);

  return async () => {
    await vite.close();
    gateway?.child.kill('SIGTERM');
    rmSync(dataDir, { recursive: true, force: true });
  };
}
