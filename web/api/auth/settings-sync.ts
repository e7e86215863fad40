import type { AuthUser } from './auth-user';
import { mergeSettings } from './merge-settings';

/** A partial settings object as sent to the auth service. */
export type SettingsPatch = Record<string, unknown>;

/** What the profile should become after a settings change settles; `undefined` profile means drop the cached entry. */
export interface SettingsOutcome {
  cached: AuthUser | undefined;
  storeUser: AuthUser | null;
}

interface PendingPatch {
  id: number;
  patch: SettingsPatch;
}

/**
 * Bookkeeping of optimistic settings patches. The profile shown is the last
 * profile the server confirmed with every still-pending patch merged on top,
 * so an answer to an older patch never hides a newer local change, and a
 * failure takes back only its own patch.
 */
export class SettingsSync {
  private pending: PendingPatch[] = [];
  private nextId = 1;
  private baseCached: AuthUser | undefined;
  private baseStoreUser: AuthUser | null = null;
  private confirmed: AuthUser | null = null;

  /** Registers a patch; returns its id and the optimistic profile (null when no profile is known). */
  begin(patch: SettingsPatch, cached: AuthUser | undefined, storeUser: AuthUser | null): { id: number; shown: AuthUser | null } {
    if (this.pending.length === 0) {
      this.baseCached = cached;
      this.baseStoreUser = storeUser;
      this.confirmed = null;
    }
    const id = this.nextId++;
    this.pending.push({ id, patch });
    return { id, shown: this.shown() };
  }

  /** Whether any patch is waiting for its answer. */
  hasPending(): boolean {
    return this.pending.length > 0;
  }

  /** A profile from the server with the pending patches merged on top. */
  overlay(user: AuthUser): AuthUser {
    return this.pending.reduce<AuthUser>((profile, { patch }) => ({ ...profile, settings: mergeSettings(profile.settings, patch) }), user);
  }

  /** The server confirmed a patch with the whole profile; returns the profile to show. */
  succeed(id: number, answer: AuthUser): AuthUser {
    this.drop(id);
    this.confirmed = answer;
    return this.overlay(answer);
  }

  /** A patch failed; returns what cache and store should hold without it. */
  fail(id: number): SettingsOutcome {
    this.drop(id);
    if (this.confirmed !== null) {
      const shown = this.overlay(this.confirmed);
      return { cached: shown, storeUser: shown };
    }
    if (this.pending.length > 0) {
      const shown = this.shown();
      return { cached: shown ?? undefined, storeUser: shown };
    }
    return { cached: this.baseCached, storeUser: this.baseStoreUser ?? this.baseCached ?? null };
  }

  private shown(): AuthUser | null {
    const base = this.confirmed ?? this.baseCached ?? this.baseStoreUser;
    return base === null || base === undefined ? null : this.overlay(base);
  }

  private drop(id: number): void {
    this.pending = this.pending.filter((entry) => entry.id !== id);
  }
}
