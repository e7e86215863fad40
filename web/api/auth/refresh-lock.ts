import { isRecord } from '../transport/fetch-json';
import { StorageKeys, type BrowserStorage } from './browser-storage';

/** Timing of the cross-tab refresh lease, in milliseconds. */
export const RefreshLockTiming = {
  leaseTime: 10_000,
  settleDelay: 50,
  waitForOther: 12_000,
  pollInterval: 150,
} as const;

interface RefreshLease {
  id: string;
  expiresAt: number;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function readLease(storage: BrowserStorage): RefreshLease | null {
  const value = storage.readJson(StorageKeys.refreshLock);
  if (!isRecord(value) || typeof value.id !== 'string' || typeof value.expiresAt !== 'number') return null;
  return { id: value.id, expiresAt: value.expiresAt };
}

/**
 * Tries to take the lease: fails while another live lease exists; otherwise
 * writes ours, lets competitors settle and keeps it only if it is still ours.
 * Returns our lease id, or null.
 */
export async function tryAcquireRefreshLease(storage: BrowserStorage): Promise<string | null> {
  const existing = readLease(storage);
  const now = Date.now();
  if (existing !== null && existing.expiresAt > now) return null;
  const id = `${now}-${Math.random().toString(36).slice(2)}`;
  storage.writeJson(StorageKeys.refreshLock, { id, expiresAt: now + RefreshLockTiming.leaseTime });
  await sleep(RefreshLockTiming.settleDelay);
  return readLease(storage)?.id === id ? id : null;
}

function releaseRefreshLock(storage: BrowserStorage, id: string): void {
  if (readLease(storage)?.id === id) storage.remove(StorageKeys.refreshLock);
}

async function runUnderLease<T>(storage: BrowserStorage, id: string, task: () => Promise<T>): Promise<T> {
  try {
    return await task();
  } finally {
    releaseRefreshLock(storage, id);
  }
}

/**
 * Runs `task` so that one page of the origin refreshes at a time. A page that
 * cannot take the lease polls (`poll` adopts tokens stored by the holder) and
 * runs the task itself only when the wait gives nothing.
 */
export async function withRefreshLease<T>(
  storage: BrowserStorage,
  task: () => Promise<T | null>,
  poll: () => T | null,
): Promise<T | null> {
  if (!storage.available()) return task();
  const id = await tryAcquireRefreshLease(storage);
  if (id !== null) return runUnderLease(storage, id, task);

  const deadline = Date.now() + RefreshLockTiming.waitForOther;
  while (Date.now() < deadline) {
    const polled = poll();
    if (polled !== null) return polled;
    await sleep(RefreshLockTiming.pollInterval);
  }
  const last = poll();
  if (last !== null) return last;

  const retryId = await tryAcquireRefreshLease(storage);
  return retryId === null ? task() : runUnderLease(storage, retryId, task);
}
