import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, openSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createServer as createNetServer } from 'node:net';
import { createServer as createViteServer, type ViteDevServer } from 'vite';
import type { TestProject } from 'vitest/node';

const webRoot = path.resolve(import.meta.dirname, '../..');
const repoRoot = path.resolve(webRoot, '..');
const GATEWAY_HOST = '127.0.0.2';

declare module 'vitest' {
  export interface ProvidedContext {
    /** Origin of the kov-server gateway that also serves the built front end; empty when no server binary exists. */
    gatewayOrigin: string;
    /** Origin of the Vite server that serves the harness pages under /e2e/harness/. */
    harnessOrigin: string;
  }
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createNetServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

async function startGateway(dataDir: string, harnessOrigin: string): Promise<{ origin: string; child: ChildProcess } | null> {
  const binary = path.join(repoRoot, 'build/bin/kov-server');
  // KOV_E2E_WEB_ROOT serves another build of the front end (one per concurrent run).
  const frontEnd = process.env.KOV_E2E_WEB_ROOT ?? path.join(repoRoot, 'build/web-e2e');
  if (!existsSync(binary)) return null;
  // The gateway listens on a loopback address other than 127.0.0.1, so the page
  // (built without a service origin) reaches every service on its own origin,
  // as it does behind any host name that is not a loopback one.
  const port = await freePort();
  const args = ['--listen', `${GATEWAY_HOST}:${port}`, '--data-dir', dataDir];
  // Harness pages call the services from the Vite server's origin.
  if (harnessOrigin) args.push('--allow-origin', harnessOrigin);
  if (existsSync(frontEnd)) args.push('--web-root', frontEnd);
  // The request log goes to a file beside the other kept test files.
  const logDir = path.join(repoRoot, 'build/artifacts');
  mkdirSync(logDir, { recursive: true });
  const log = openSync(path.join(logDir, 'e2e-kov-server.log'), 'w');
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', log] });
  await new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('kov-server did not start in time')), 15_000);
    child.once('exit', (code) => reject(new Error(`kov-server exited with ${code}`)));
    child.stdout?.on('data', (chunk: Buffer) => {
      if (chunk.toString().includes('kov-server listening on')) {
        clearTimeout(timer);
        resolve();
      }
    });
  });
  return { origin: `http://${GATEWAY_HOST}:${port}`, child };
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
  const gateway = await startGateway(dataDir, harnessOrigin).catch(async (error: unknown) => {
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
