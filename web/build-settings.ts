// Values fixed when the front end is built (see vite.config.ts). Nothing here is
// read from the environment at run time.

declare const __KOV_SERVICE_ORIGIN__: string;
declare const __KOV_FEATURE_FLAGS__: Readonly<Record<string, boolean>>;

/** The origin of the remote services; empty means the loopback and same-origin fallbacks. */
export const SERVICE_ORIGIN: string = __KOV_SERVICE_ORIGIN__;

/** Defaults of the interface feature flags, before the user's own settings apply. */
export const FEATURE_FLAG_DEFAULTS: Readonly<Record<string, boolean>> = __KOV_FEATURE_FLAGS__;
