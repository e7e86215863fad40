import { MutationObserver, type QueryClient, type QueryKey } from '@tanstack/react-query';

/** How a user-owned list is read, written and keyed. */
export interface OwnedListSyncOptions<T> {
  queryClient: QueryClient;
  /** The cache entry holding the list as last read from or confirmed by the service. */
  queryKey: QueryKey;
  /** Writes of this list run one at a time in this mutation scope. */
  scopeId: string;
  read: (signal: AbortSignal) => Promise<T[]>;
  /** Replaces the whole list on the service; answers the stored list. */
  write: (list: T[]) => Promise<T[]>;
  keyOf: (item: T) => string;
}

/** What views see of the sync: additions not yet stored, and whether the last write failed for good. */
export interface OwnedListSyncState<T> {
  pending: readonly T[];
  failed: boolean;
}

/**
 * Keeps additions to a list the user owns (written whole) until the service
 * has stored them. Every write reads the list afresh just before and merges
 * the pending additions into it by key, so additions made meanwhile by
 * another page are kept and a failed or missing read never replaces the
 * stored list; writes run one at a time and each takes the latest
 * additions; a failed write is retried once, and a second failure is
 * reported while the additions stay pending for the next successful read.
 */
export class OwnedListSync<T> {
  private readonly options: OwnedListSyncOptions<T>;
  private state: OwnedListSyncState<T> = { pending: [], failed: false };
  private readonly listeners = new Set<() => void>();
  private queued: Promise<T[] | null> | null = null;
  private running = false;
  private failedAt = 0;
  private generation = 0;
  private enabled = true;

  constructor(options: OwnedListSyncOptions<T>) {
    this.options = options;
  }

  /** Subscribes to state changes; returns the unsubscribe call. */
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The current state (a new object after every change). */
  getState = (): OwnedListSyncState<T> => this.state;

  /** The list as read, or undefined while no read has succeeded. */
  stored(): T[] | undefined {
    return this.options.queryClient.getQueryData<T[]>(this.options.queryKey);
  }

  /** The stored list with the pending additions after it, each key once. */
  current(): T[] {
    return this.merge(this.stored() ?? [], this.state.pending);
  }

  /** Writes wait while the service cannot be reached (not authenticated). */
  setEnabled(enabled: boolean): void {
    this.enabled = enabled;
  }

  /**
   * Adds an item and starts a write; resolves to the list the service stored
   * (null when nothing could be written). An item whose key is already known
   * changes nothing.
   */
  add(item: T): Promise<T[] | null> {
    const key = this.options.keyOf(item);
    if (!this.current().some((known) => this.options.keyOf(known) === key)) {
      this.update({ pending: [...this.state.pending, item] });
    }
    return this.flush();
  }

  /** A read succeeded at `updatedAt`: pending additions left by a failure are written now, once per newer read. */
  readSucceeded(updatedAt: number): void {
    if (this.state.pending.length > 0 && this.queued === null && !this.running && updatedAt > this.failedAt) void this.flush();
  }

  /** Forgets the pending additions and the failure; answers of writes under way are ignored. */
  reset(): void {
    this.generation += 1;
    this.queued = null;
    this.failedAt = 0;
    this.update({ pending: [], failed: false });
  }

  private flush(): Promise<T[] | null> {
    if (!this.enabled) return Promise.resolve(null);
    if (this.queued !== null) return this.queued;
    const generation = this.generation;
    const observer = new MutationObserver<T[] | null, Error, void>(this.options.queryClient, {
      mutationKey: [...this.options.queryKey, 'put'],
      scope: { id: this.options.scopeId },
      retry: false,
      mutationFn: () => {
        if (this.queued === promise) this.queued = null;
        return this.run(generation);
      },
    });
    const promise: Promise<T[] | null> = observer.mutate().catch(() => null);
    this.queued = promise;
    return promise;
  }

  private async run(generation: number): Promise<T[] | null> {
    if (generation !== this.generation) return null;
    if (this.state.pending.length === 0) return this.stored() ?? null;
    this.running = true;
    try {
      try {
        return await this.attempt(generation);
      } catch {
        return await this.attempt(generation);
      }
    } catch (error) {
      if (generation === this.generation) {
        // Only a read newer than the last one this write saw tries again (a failed read saw none).
        this.failedAt = this.options.queryClient.getQueryState(this.options.queryKey)?.dataUpdatedAt ?? 0;
        this.update({ failed: true });
      }
      throw error;
    } finally {
      this.running = false;
    }
  }

  private async attempt(generation: number): Promise<T[]> {
    const base = await this.freshBase();
    const sent = this.merge(base, this.state.pending);
    const answer = await this.options.write(sent);
    if (generation !== this.generation) return answer;
    const sentKeys = new Set(sent.map(this.options.keyOf));
    this.options.queryClient.setQueryData(this.options.queryKey, answer);
    this.update({ pending: this.state.pending.filter((item) => !sentKeys.has(this.options.keyOf(item))), failed: false });
    return answer;
  }

  private freshBase(): Promise<T[]> {
    return this.options.queryClient.fetchQuery({
      queryKey: this.options.queryKey,
      queryFn: ({ signal }) => this.options.read(signal),
      staleTime: 0,
      retry: false,
    });
  }

  private merge(base: readonly T[], additions: readonly T[]): T[] {
    const keys = new Set(base.map(this.options.keyOf));
    return [...base, ...additions.filter((item) => !keys.has(this.options.keyOf(item)))];
  }

  private update(change: Partial<OwnedListSyncState<T>>): void {
    this.state = { ...this.state, ...change };
    this.listeners.forEach((listener) => listener());
  }
}
