import { QueryClient } from '@tanstack/react-query';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { nextClientAddress } from './support/accounts';

// Every service client once against a real kov-server: an account registered
// through the local provider's page, the storage connected through its form,
// then each request of the auth, storage and notifications clients.

const gateway = inject('gatewayOrigin');
const skipReason = 'needs build/bin/kov-server (not built yet), so there is no gateway to test against';
if (!gateway) console.warn(`clients.e2e: skipped: ${skipReason}`);

// The build settings, as a build for this gateway would fix them: the clients
// read the service origin from there.
Object.assign(globalThis, { __KOV_SERVICE_ORIGIN__: gateway, __KOV_FEATURE_FLAGS__: {} });

type Api = typeof import('../api');
type Model = typeof import('../core');
let api: Api;
let model: Model;

/** Cookies set by the server's pages, sent back with the form that follows. */
class CookieJar {
  private readonly cookies = new Map<string, string>();
  take(response: Response): void {
    for (const header of response.headers.getSetCookie()) {
      const [pair] = header.split(';');
      const index = pair!.indexOf('=');
      if (index > 0) this.cookies.set(pair!.slice(0, index).trim(), pair!.slice(index + 1).trim());
    }
  }
  header(): string {
    return [...this.cookies].map(([name, value]) => `${name}=${value}`).join('; ');
  }
}

function decodeEntities(text: string): string {
  return text.replace(/&amp;/g, '&').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>');
}

/** Opens a server page with one form, fills it and posts it with its csrf; returns the raw answer (redirects not followed). */
async function submitPageForm(pageUrl: string, fields: Record<string, string>): Promise<Response> {
  const jar = new CookieJar();
  const page = await fetch(pageUrl, { redirect: 'manual' });
  jar.take(page);
  const html = await page.text();
  expect(page.status, html.slice(0, 300)).toBe(200);
  const csrf = /<input[^>]*name="csrf"[^>]*>/.exec(html)?.[0];
  const csrfValue = csrf ? decodeEntities(/value="([^"]*)"/.exec(csrf)?.[1] ?? '') : '';
  const action = /<form[^>]*action="([^"]*)"/.exec(html)?.[1];
  const target = action ? new URL(decodeEntities(action), pageUrl).toString() : pageUrl;
  return fetch(target, {
    method: 'POST',
    redirect: 'manual',
    headers: {
      'Content-Type': 'application/x-www-form-urlencoded',
      Cookie: jar.header(),
      Origin: gateway,
      Referer: pageUrl,
      'X-Forwarded-For': nextClientAddress(),
    },
    body: new URLSearchParams({ ...fields, csrf: csrfValue }),
  });
}

const email = `clients-${Date.now()}-${Math.random().toString(36).slice(2, 7)}@example.com`;
const password = 'steady-notes-2024';

describe.skipIf(!gateway)(`service clients against kov-server${gateway ? '' : ` (skipped: ${skipReason})`}`, () => {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const streamed: { kind: string; title: string }[] = [];
  const streamAbort = new AbortController();
  let streamDone: Promise<void> = Promise.resolve();

  beforeAll(async () => {
    api = await import('../api');
    model = await import('../core');
  });
  afterAll(async () => {
    streamAbort.abort();
    await streamDone.catch(() => undefined);
  });

  test('the provider list and the authorize address', async () => {
    const providers = await api.authClient.listProviders();
    expect(providers.map((p) => p.id)).toContain('kov');
    const url = new URL(api.authClient.getAuthorizeUrl('kov', `${gateway}/?noteId=n1`));
    expect(url.origin + url.pathname).toBe(`${gateway}/auth/kov/start`);
    expect(url.searchParams.get('redirect')).toBe(`${gateway}/?noteId=n1`);
  });

  test('registering through the local provider returns tokens in the fragment, which start-up takes and removes', async () => {
    const redirect = `${gateway}/?noteId=n1`;
    const session = new Map<string, string>();
    const signIns = new api.BrowserStorage(() => ({
      getItem: (key: string) => session.get(key) ?? null,
      setItem: (key: string, value: string) => void session.set(key, value),
      removeItem: (key: string) => void session.delete(key),
    }));
    const nonce = api.beginSignIn(signIns);
    const answer = await submitPageForm(api.authClient.getAuthorizeUrl('kov', redirect, nonce), { email, password, mode: 'register' });
    expect(answer.status).toBe(303);
    const location = new URL(answer.headers.get('Location')!, gateway);
    expect(location.origin + location.pathname + location.search).toBe(redirect);

    const replaced: string[] = [];
    const state = api.initialAuthState(
      new api.BrowserStorage(() => null),
      { pathname: location.pathname, search: location.search, hash: location.hash, replaceUrl: (url) => replaced.push(url) },
      signIns,
    );
    expect(replaced).toEqual(['/?noteId=n1']);
    expect(state.status).toBe('checking');
    expect(state.tokens!.expiresAt).toBeGreaterThan(Date.now() + 60_000);
    api.authStore.setTokens(state.tokens!);
    api.authStore.setStatus('checking');
  });

  test('the profile belongs to the token subject and its settings start empty', async () => {
    const me = await queryClient.fetchQuery(api.profileQuery(queryClient));
    expect(me.email).toBe(email);
    expect(me.id).toBe(api.tokenSubject(api.authStore.getState().tokens!.accessToken));
    expect(me.settings).toEqual({});
    expect(api.authStore.getState()).toMatchObject({ status: 'authenticated', user: { email } });
  });

  test('a settings patch is merged on the server and shown at once', async () => {
    const mutation = queryClient.getMutationCache().build(queryClient, api.updateSettingsMutation(queryClient));
    const saving = mutation.execute({ featureFlags: { editorFocusBlur: true }, editor: { widthPx: 720 } });
    expect(api.authStore.getState().user?.settings).toEqual({ featureFlags: { editorFocusBlur: true }, editor: { widthPx: 720 } });
    await saving;
    const second = queryClient.getMutationCache().build(queryClient, api.updateSettingsMutation(queryClient));
    const user = await second.execute({ editor: { widthPx: 800 } });
    expect(user.settings).toEqual({ featureFlags: { editorFocusBlur: true }, editor: { widthPx: 800 } });
    expect((await api.authClient.getMe()).settings).toEqual(user.settings);
  });

  test('before connecting, the storage reports disconnected and refuses note calls', async () => {
    expect(await api.backendClient.getSession()).toMatchObject({ authenticated: false });
    await expect(api.backendClient.listNotesPage()).rejects.toMatchObject({ name: 'BackendClientError', statusCode: 403, code: 'storage_not_connected' });
  });

  test('connecting the storage through its form; the stream delivers the notification it creates', async () => {
    streamDone = api.notificationsClient.stream(streamAbort.signal, (n) => streamed.push(n));
    await new Promise((resolve) => setTimeout(resolve, 300));
    const answer = await submitPageForm(api.backendClient.getYandexAuthUrl(), { email, password });
    expect(answer.status).toBe(303);
    expect(await api.backendClient.getSession()).toMatchObject({ authenticated: true });
    await expect.poll(() => streamed.map((n) => n.kind), { timeout: 10_000 }).toContain('storage');
  });

  test('notifications: the unread list, read and dismiss', async () => {
    const unread = await api.notificationsClient.list('unread', 50);
    const storage = unread.find((n) => n.kind === 'storage')!;
    expect(storage).toMatchObject({ status: 'delivered' });
    expect(typeof storage.title).toBe('string');
    expect((await api.notificationsClient.markRead(storage.id)).status).toBe('read');
    expect((await api.notificationsClient.dismiss(storage.id)).status).toBe('dismissed');
    expect((await api.notificationsClient.list('unread', 50)).map((n) => n.id)).not.toContain(storage.id);
    await expect(api.notificationsClient.markRead('no-such-notification')).rejects.toMatchObject({ name: 'NotificationsClientError', statusCode: 404 });
  });

  test('notes: save, read back through the envelope, conflict, list, page, search, delete', async () => {
    const doc = model.createDocument([model.createBlock('paragraph', [{ text: 'Заметки о прочитанной книге', marks: [] }])], 'ignored');
    const mood = { value: 80, label: 'good', currentActivities: [{ label: 'Чтение', source: 'preset' }], plannedActivities: [], recordedAt: new Date().toISOString() };
    const entities = [{ id: 'entity-1-abc', name: 'Война и мир', type: 'book' as const }];
    const id = api.newNoteId();
    const created = await api.backendClient.putNote(id, { title: 'Книга', content: api.buildNoteContent(doc, entities, mood) });
    expect(created).toMatchObject({ id, title: 'Книга' });

    const loaded = api.noteFromWire(await api.fetchNoteDetail(queryClient, id));
    expect(loaded.document.id).toBe(id);
    expect(loaded.document.blocks.map((b) => b.content.map((r) => r.text).join(''))).toEqual(['Заметки о прочитанной книге']);
    expect(loaded.entities).toEqual(entities);
    expect(loaded.mood).toMatchObject({ value: 80, label: 'good' });

    const saved = await api.backendClient.putNote(id, { title: 'Книга', content: api.buildNoteContent(doc), version: created.version });
    expect(saved.version).toBe(created.version + 1);
    expect(Date.parse(saved.updatedAt)).toBeGreaterThan(Date.parse(created.updatedAt));

    const conflict = await api.backendClient.putNote(id, { title: 'Старое', content: '', version: created.version }).catch((e: unknown) => e);
    expect(conflict).toBeInstanceOf(api.BackendClientError);
    expect(conflict).toMatchObject({ statusCode: 409, code: 'version_conflict', details: { currentVersion: saved.version } });

    const second = await api.backendClient.putNote(`${id}-b`, { title: 'Другая', content: 'просто текст' });
    const first = await api.backendClient.listNotesPage({ limit: 1 });
    expect(first.notes.map((n) => n.id)).toEqual([second.id]);
    expect(first.hasMore).toBe(true);
    const next = await api.backendClient.listNotesPage({ limit: 1, cursor: first.nextCursor });
    expect(next.notes.map((n) => n.id)).toEqual([id]);
    expect((await api.backendClient.listNotesPage({ search: '  книга ' })).notes.map((n) => n.id)).toEqual([id]);

    await api.backendClient.deleteNote(second.id);
    await expect(api.backendClient.getNote(second.id)).rejects.toMatchObject({ statusCode: 404 });
  });

  test('entities, categories and mood activities', async () => {
    const catalog = [{ id: 'entity-2-xyz', name: 'Kov', type: 'project' as const, categoryId: 'projects' }];
    expect(await api.backendClient.putEntities(catalog)).toEqual(catalog);
    expect(await api.backendClient.getEntities()).toEqual(catalog);

    const categories = await api.backendClient.getEntityCategories();
    expect(categories.find((c) => c.id === 'projects')).toMatchObject({ type: 'project', isDefault: true });
    const mine = { id: 'category-1-abc', name: 'Сад', type: 'other' as const, isDefault: false };
    expect(await api.backendClient.putEntityCategories([...categories, mine])).toContainEqual(mine);

    const activities = await api.backendClient.getMoodActivities();
    expect(activities.some((a) => a.source === 'preset' && a.kind === 'planned')).toBe(true);
    const added = await api.backendClient.postMoodActivity('Вышивка', 'current');
    expect(added).toMatchObject({ label: 'Вышивка', kind: 'current' });
    expect((await api.backendClient.getMoodActivities()).map((a) => a.label)).toContain('Вышивка');
  });

  test('a token close to expiry is refreshed before the request is sent', async () => {
    const before = api.authStore.getState().tokens!;
    api.authStore.setTokens({ ...before, expiresAt: Date.now() + 10_000 });
    await api.authClient.getMe();
    const after = api.authStore.getState().tokens!;
    expect(after.refreshToken).not.toBe(before.refreshToken);
    expect(after.expiresAt).toBeGreaterThan(Date.now() + 60_000);
  });

  test('a 401 is cured by a refresh and the request is sent again', async () => {
    const held = api.authStore.getState().tokens!;
    api.authStore.setTokens({ ...held, accessToken: '' });
    const session = await api.backendClient.getSession();
    expect(session.authenticated).toBe(true);
    const after = api.authStore.getState().tokens!;
    expect(after.accessToken).not.toBe('');
    expect(after.refreshToken).not.toBe(held.refreshToken);
  });

  test('a refused refresh signs out; logout of a live session revokes its refresh token', async () => {
    const held = api.authStore.getState().tokens!;
    await queryClient.getMutationCache().build(queryClient, api.logoutMutation(queryClient)).execute(api.endLocalSession());
    expect(api.authStore.getState().status).toBe('anonymous');

    api.authStore.setTokens({ ...held, accessToken: '' });
    await expect(api.authClient.getMe()).rejects.toMatchObject({ name: 'AuthClientError', statusCode: 401 });
    expect(api.authStore.getState()).toMatchObject({ status: 'anonymous', tokens: null });
  });
});
