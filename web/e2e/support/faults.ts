import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, openSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { freePort, KOV_SERVER_BINARY } from './gateway';

const repoRoot = path.resolve(import.meta.dirname, '../../..');

/**
 * A kov-server of one test, on a port of its own and its own data folder,
 * that the test can kill (-9), pause (SIGSTOP), resume and start again on
 * the same address (so the page's browser storage stays with it).
 */
export interface FaultyServer {
  readonly origin: string;
  kill(): Promise<void>;
  pause(): void;
  resume(): void;
  restart(): Promise<void>;
  close(): Promise<void>;
}

function waitListening(child: ChildProcess): Promise<void> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('kov-server did not start in time')), 15_000);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`kov-server exited with ${code}`));
    });
    child.stdout?.on('data', (chunk: Buffer) => {
      if (chunk.toString().includes('kov-server listening on')) {
        clearTimeout(timer);
        resolve();
      }
    });
  });
}

function exited(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', () => resolve()));
}

/** Starts a server for one test (null without a built binary); `env` adds settings such as `KOV_ACCESS_TOKEN_TTL`. */
export async function faultyServer(name: string, env: Readonly<Record<string, string>> = {}): Promise<FaultyServer | null> {
  const frontEnd = process.env.KOV_E2E_WEB_ROOT ?? path.join(repoRoot, 'build/web-e2e');
  if (!existsSync(KOV_SERVER_BINARY)) return null;
  const dataDir = mkdtempSync(path.join(tmpdir(), `kov-e2e-${name}-`));
  const logDir = path.join(repoRoot, 'build/artifacts');
  mkdirSync(logDir, { recursive: true });
  let port = 0;
  let child: ChildProcess | null = null;
  const start = async () => {
    const log = openSync(path.join(logDir, `e2e-${name}-kov-server.log`), 'a');
    const args = ['--listen', `127.0.0.2:${port}`, '--data-dir', dataDir, '--web-root', frontEnd];
    const next = spawn(KOV_SERVER_BINARY, args, { stdio: ['ignore', 'pipe', log], env: { ...process.env, ...env } });
    child = next;
    await waitListening(next);
  };
  // A port taken between asking and listening is asked for again.
  for (let attempt = 0; ; attempt += 1) {
    port = await freePort();
    try {
      await start();
      break;
    } catch (error) {
      if (attempt >= 3) throw error;
    }
  }
  const stop = async (signal: NodeJS.Signals) => {
    const running = child;
    if (running === null) return;
    child = null;
    running.kill(signal);
    await exited(running);
  };
  return {
    origin: `http://127.0.0.2:${port}`,
    kill: () => stop('SIGKILL'),
    pause: () => void child?.kill('SIGSTOP'),
    resume: () => void child?.kill('SIGCONT'),
    restart: start,
    close: async () => {
      child?.kill('SIGCONT');
      await stop('SIGTERM');
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** The note as the server holds it now, read with the page's signed-in user; null when it has none. */
export async function storedNoteText(page: Page, id: string): Promise<string | null> {
  return page.evaluate(async (noteId) => {
    const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}') as { accessToken?: string };
    const answer = await fetch(`/api/notes/${encodeURIComponent(noteId)}`, { headers: { Authorization: `Bearer ${tokens.accessToken}` } });
    if (!answer.ok) return null;
    const note = (await answer.json()) as { content: string };
    return note.content;
  }, id);
}

/** The open note's id from the address. */
export function openNoteId(page: Page): string | null {
  return new URL(page.url()).searchParams.get('noteId');
}
