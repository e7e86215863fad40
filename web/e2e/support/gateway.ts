import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, openSync } from 'node:fs';
import path from 'node:path';
import { createServer as createNetServer } from 'node:net';

const repoRoot = path.resolve(import.meta.dirname, '../../..');

/** The loopback address the gateways listen on: not 127.0.0.1, so the page reaches the services on its own origin. */
const GATEWAY_HOST = '127.0.0.2';

/** The front end as `make build` leaves it, built for the default service origin. */
export const BUILT_WEB_ROOT = path.join(repoRoot, 'web/dist');

/** The kov-server binary the browser tests run against. */
export const KOV_SERVER_BINARY = path.join(repoRoot, 'build/bin/kov-server');

/** A port nobody listens on at the moment of asking, on the given loopback address. */
export async function freePort(host = '127.0.0.1'): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createNetServer();
    server.once('error', reject);
    server.listen(0, host, () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

/** A running kov-server gateway and the process behind it. */
export interface Gateway {
  readonly origin: string;
  readonly child: ChildProcess;
}

export interface GatewayOptions {
  readonly dataDir: string;
  /** An origin allowed to call the services from another page (the harness pages). */
  readonly allowOrigin?: string;
  /** Extra environment of the server (e.g. `KOV_CLOCK_START`). */
  readonly env?: Readonly<Record<string, string>>;
  /** Name of the request log in build/artifacts. */
  readonly logName?: string;
  /** The address it listens on (127.0.0.2 unless given). */
  readonly host?: string;
  /** The built front end it serves (build/web-e2e, or KOV_E2E_WEB_ROOT, unless given). */
  readonly webRoot?: string;
}

/**
 * Starts kov-server serving the front end built for same-origin services
 * (build/web-e2e, or KOV_E2E_WEB_ROOT) and resolves once it listens; null
 * when the binary is not built.
 */
export async function startGateway({ dataDir, allowOrigin, env, logName = 'e2e-kov-server.log', host = GATEWAY_HOST, webRoot }: GatewayOptions): Promise<Gateway | null> {
  const frontEnd = webRoot ?? process.env.KOV_E2E_WEB_ROOT ?? path.join(repoRoot, 'build/web-e2e');
  if (!existsSync(KOV_SERVER_BINARY)) return null;
  // The server reads "localhost" as 127.0.0.1.
  const address = host === 'localhost' ? '127.0.0.1' : host;
  const port = await freePort(address);
  // The browser reaches the gateway from loopback; trusting it as a proxy lets each test
  // account register as its own client (see registerInApp), so the suite's many sign-ups
  // do not meet the per-address registration limit that a real client meets.
  const args = ['--listen', `${host}:${port}`, '--data-dir', dataDir, '--trusted-proxy', '127.0.0.1', '--trusted-proxy', address];
  if (allowOrigin) args.push('--allow-origin', allowOrigin);
  if (existsSync(frontEnd)) args.push('--web-root', frontEnd);
  const logDir = path.join(repoRoot, 'build/artifacts');
  mkdirSync(logDir, { recursive: true });
  const log = openSync(path.join(logDir, logName), 'w');
  const child = spawn(KOV_SERVER_BINARY, args, { stdio: ['ignore', 'pipe', log], env: { ...process.env, ...env } });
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
  return { origin: `http://${host}:${port}`, child };
}
