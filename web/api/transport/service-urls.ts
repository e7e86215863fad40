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

/** A path with its leading `/` ensured. */
export function withLeadingSlash(path: string): string {
  return path.startsWith('/') ? path : `/${path}`;
}

function currentPage(): PageLocation | null {
  if (typeof window === 'undefined' || !window.location) return null;
  return { hostname: window.location.hostname, origin: window.location.origin };
}

/** The services' origin in effect: the desktop shell's when it names one, else the build's. */
export function effectiveServiceOrigin(): string {
  return desktopServiceOrigin() ?? SERVICE_ORIGIN;
}

function serviceUrl(service: ServiceName, path: string): string {
  const { base, prefix } = resolveServiceBase(service, serviceSetting(service, effectiveServiceOrigin()), currentPage());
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
  const { base, prefix } = resolveServiceBase('backend', serviceSetting('backend', effectiveServiceOrigin()), currentPage());
  return base + prefix;
}

/** `encodeURIComponent` for one path segment; every id placed in a path goes through it. */
export function pathSegment(id: string): string {
  return encodeURIComponent(id);
}
