import { SERVICE_ORIGIN } from '../../build-settings';
import { desktopServiceOrigin } from '../../lib/desktop/bridge';

/** The five remote services. */
export type ServiceName = 'backend' | 'auth' | 'ai' | 'stats' | 'notifications';

/** Where a service lives: requests go to `base + prefix + path`. */
export interface ServiceBase {
  base: string;
  prefix: string;
}

/** The part of the page address that decides the fallbacks; null when there is no page. */
export interface PageLocation {
  hostname: string;
  origin: string;
  /** `http:`, `https:`, `kov:` ...; absent counts as a page not served over HTTP. */
  protocol?: string;
}

/** Everything that decides where the services are called. */
export interface ServiceOriginSources {
  page: PageLocation | null;
  /** The origin the desktop shell hands the page (empty when none). */
  desktopOrigin: string;
  /** The origin fixed when the front end was built. */
  builtOrigin: string;
  /** The page comes from the development server (Vite), not from the services. */
  devServer: boolean;
}

interface ServiceRoute {
  /** Path appended to the service origin build setting. */
  settingSuffix: string;
  loopback: string;
  /** Prefix used when the service is reached on the page's own origin. */
  sameOriginPrefix: string;
}

const ROUTES: Readonly<Record<ServiceName, ServiceRoute>> = {
  backend: { settingSuffix: '/api', loopback: 'http://localhost:8787', sameOriginPrefix: '' },
  auth: { settingSuffix: '', loopback: 'http://localhost:8788', sameOriginPrefix: '' },
  ai: { settingSuffix: '', loopback: 'http://localhost:8789', sameOriginPrefix: '' },
  stats: { settingSuffix: '/stats', loopback: 'http://localhost:8793', sameOriginPrefix: '/stats' },
  notifications: { settingSuffix: '/notifications', loopback: 'http://localhost:8794', sameOriginPrefix: '/notifications' },
};

function trimTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, '');
}

/** The build setting of one service, derived from the service origin; empty when the origin is empty. */
export function serviceSetting(service: ServiceName, serviceOrigin: string): string {
  const origin = trimTrailingSlashes(serviceOrigin.trim());
  return origin === '' ? '' : origin + ROUTES[service].settingSuffix;
}

/**
 * Resolves a service's base: a non-empty setting wins (trailing slashes
 * removed); otherwise a loopback page (or no page) uses the service's local
 * port and any other page its own origin.
 */
export function resolveServiceBase(service: ServiceName, setting: string, page: PageLocation | null): ServiceBase {
  const configured = trimTrailingSlashes(setting.trim());
  if (configured !== '') return { base: configured, prefix: '' };
  const route = ROUTES[service];
  if (page === null || page.hostname === 'localhost' || page.hostname === '127.0.0.1') {
    return { base: route.loopback, prefix: '' };
  }
  return { base: trimTrailingSlashes(page.origin), prefix: route.sameOriginPrefix };
}

/**
 * Where a service is called, in order: the origin the desktop shell hands the page; the page's own
 * origin when the services served it over HTTP(S) (any address, a proxy's origin included); the
 * build's origin (the development server's page, the desktop page of an older shell).
 */
export function chooseServiceBase(service: ServiceName, sources: ServiceOriginSources): ServiceBase {
  if (sources.desktopOrigin !== '') return resolveServiceBase(service, serviceSetting(service, sources.desktopOrigin), sources.page);
  const page = sources.page;
  if (page !== null && !sources.devServer && (page.protocol === 'http:' || page.protocol === 'https:')) {
    return { base: trimTrailingSlashes(page.origin), prefix: ROUTES[service].sameOriginPrefix };
  }
  return resolveServiceBase(service, serviceSetting(service, sources.builtOrigin), page);
}

/** A path with its leading `/` ensured. */
export function withLeadingSlash(path: string): string {
  return path.startsWith('/') ? path : `/${path}`;
}

function currentPage(): PageLocation | null {
  if (typeof window === 'undefined' || !window.location) return null;
  return { hostname: window.location.hostname, origin: window.location.origin, protocol: window.location.protocol };
}

function currentServiceBase(service: ServiceName): ServiceBase {
  return chooseServiceBase(service, {
    page: currentPage(),
    desktopOrigin: desktopServiceOrigin() ?? '',
    builtOrigin: SERVICE_ORIGIN,
    devServer: import.meta.env.DEV,
  });
}

/** The desktop shell's services origin when it names one, else the build's (a page served over HTTP(S) calls its own instead). */
export function effectiveServiceOrigin(): string {
  return desktopServiceOrigin() ?? SERVICE_ORIGIN;
}

function serviceUrl(service: ServiceName, path: string): string {
  const { base, prefix } = currentServiceBase(service);
  return base + prefix + withLeadingSlash(path);
}

/** URL of an auth service path, resolved now. */
export function authUrl(path: string): string {
  return serviceUrl('auth', path);
}

/** URL of an AI service path, resolved now. */
export function aiUrl(path: string): string {
  return serviceUrl('ai', path);
}

/** URL of a statistics service path, resolved now. */
export function statsUrl(path: string): string {
  return serviceUrl('stats', path);
}

/** URL of a notifications service path, resolved now. */
export function notificationsUrl(path: string): string {
  return serviceUrl('notifications', path);
}

/** Base URL of the storage service (base and prefix joined), resolved now. */
export function storageBaseUrl(): string {
  const { base, prefix } = currentServiceBase('backend');
  return base + prefix;
}

/** `encodeURIComponent` for one path segment; every id placed in a path goes through it. */
export function pathSegment(id: string): string {
  return encodeURIComponent(id);
}
