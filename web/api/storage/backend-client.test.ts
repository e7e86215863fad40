import { InfiniteQueryObserver, QueryClient } from '@tanstack/react-query';
import { describe, expect, test, vi } from 'vitest';
import { BackendClientError } from '../transport/errors';
import { QueryKeys } from '../transport/query-keys';
import { BackendClient } from './backend-client';
import { fetchNoteDetail, moodActivitiesQuery, notesListQuery, postMoodActivityMutation } from './storage-queries';

type Handler = (url: URL, init: RequestInit) => Response | Promise<Response>;

function client(handler: Handler) {
  const calls: { url: URL; init: RequestInit }[] = [];
  const fetcher = vi.fn(async (input: string, init: RequestInit = {}) => {
    const url = new URL(input);
    calls.push({ url, init });
    return handler(url, init);
  });
  return { backend: new BackendClient('https://svc.example/api///', fetcher), calls };
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const NOTE = { id: 'a/b c', title: 'T', content: 'x', version: 3, updatedAt: '2024-05-01T10:00:00.000Z' };

describe('BackendClient requests', () => {
  test.each([
    [{}, '/api/notes', ''],
    [{ search: '  word  ' }, '/api/notes', '?search=word'],
    [{ search: '   ' }, '/api/notes', ''],
    [{ limit: 0 }, '/api/notes', '?limit=0'],
    [{ limit: 10, cursor: 'c 1', search: 'два слова' }, '/api/notes', '?limit=10&cursor=c+1&search=%D0%B4%D0%B2%D0%B0+%D1%81%D0%BB%D0%BE%D0%B2%D0%B0'],
    [{ cursor: '' }, '/api/notes', ''],
    [{ limit: 10, order: 'entry' as const, cursor: 'c' }, '/api/notes', '?limit=10&order=entry&cursor=c'],
    [{ order: 'updated' as const }, '/api/notes', ''],
  ])('listNotesPage(%o) requests %s%s', async (params, path, search) => {
    const { backend, calls } = client(() => json({ notes: [], hasMore: false, nextCursor: null }));
    await backend.listNotesPage(params);
    expect(calls[0]!.url.pathname).toBe(path);
    expect(calls[0]!.url.search).toBe(search);
  });

  test.each([
    ['встр', 20, '?title=%D0%B2%D1%81%D1%82%D1%80&limit=20'],
    ['', 5, '?title=&limit=5'],
    ['a&b', 1, '?title=a%26b&limit=1'],
  ])('notesTitled(%o, %i) asks %s and reads its notes', async (prefix, limit, search) => {
    const { backend, calls } = client(() => json({ notes: [{ id: 'n', title: 'Встреча', updatedAt: 'x', version: 1 }] }));
    expect((await backend.notesTitled(prefix, limit)).map((note) => note.id)).toEqual(['n']);
    expect(calls[0]!.url.pathname).toBe('/api/notes');
    expect(calls[0]!.url.search).toBe(search);
  });

  test('a search still under way is given up when the text searched changes', async () => {
    const signals: AbortSignal[] = [];
    const { backend } = client(
      (_url, init) =>
        new Promise((resolve, reject) => {
          signals.push(init.signal!);
          init.signal!.addEventListener('abort', () => reject(init.signal!.reason));
          if (signals.length > 1) resolve(json({ notes: [], hasMore: false, nextCursor: null }));
        }),
    );
    const queries = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const observer = new InfiniteQueryObserver(queries, notesListQuery('встр', backend));
    const unsubscribe = observer.subscribe(() => {});
    await vi.waitFor(() => expect(signals).toHaveLength(1));
    observer.setOptions(notesListQuery('встреча', backend));
    await vi.waitFor(() => expect(signals).toHaveLength(2));
    await vi.waitFor(() => expect(signals[0]!.aborted).toBe(true));
    expect(signals[1]!.aborted).toBe(false);
    unsubscribe();
  });

  test('on this day asks for the day in the zone and keeps the readable years', async () => {
    const year = { year: 2025, notes: [{ id: 'n', title: 'T', updatedAt: NOTE.updatedAt, version: 1 }] };
    const { backend, calls } = client(() => json({ years: [year, { year: 'x' }, null] }));
    expect(await backend.getOnThisDay('2027-01-04', 'Europe/Moscow')).toEqual([year]);
    expect(calls[0]!.url.pathname).toBe('/api/notes/on-this-day');
    expect(calls[0]!.url.search).toBe('?date=2027-01-04&tz=Europe%2FMoscow');
  });

  test('templates: the user\'s own are written whole with the version read, built-in ones never', async () => {
    const list = {
      templates: [
        { id: 'builtin-day', name: 'Дневник дня', content: '{}', builtIn: true },
        { id: 'mine', name: 'Моё', content: '{}', builtIn: false },
        { id: 'broken' },
      ],
      version: 4,
    };
    const { backend, calls } = client(() => json(list));
    const read = await backend.getTemplates();
    expect(read.templates.map((t) => [t.id, t.builtIn])).toEqual([['builtin-day', true], ['mine', false]]);
    await backend.putTemplates(read.templates, read.version);
    expect(calls[1]!.init.method).toBe('PUT');
    expect(JSON.parse(calls[1]!.init.body as string)).toEqual({ templates: [{ id: 'mine', name: 'Моё', content: '{}' }], version: 4 });
  });

  test('every id in a path is one encoded segment, cookies are included and JSON bodies typed', async () => {
    const { backend, calls } = client((_url, init) => (init.method === 'DELETE' ? new Response(null, { status: 204 }) : json(NOTE)));
    await backend.getNote('a/b c');
    await backend.putNote('a/b c', { title: 'T', content: 'x', version: 3 });
    await backend.deleteNote('a/b c');
    expect(calls.map((c) => `${c.init.method ?? 'GET'} ${c.url.pathname}`)).toEqual([
      'GET /api/notes/a%2Fb%20c',
      'PUT /api/notes/a%2Fb%20c',
      'DELETE /api/notes/a%2Fb%20c',
    ]);
    expect(calls.every((c) => c.init.credentials === 'include')).toBe(true);
    const put = calls[1]!.init;
    expect(new Headers(put.headers).get('Content-Type')).toBe('application/json');
    expect(JSON.parse(String(put.body))).toEqual({ title: 'T', content: 'x', version: 3 });
    expect(backend.getYandexAuthUrl()).toBe('https://svc.example/api/auth/yandex/start');
  });

  test.each<[string, (b: BackendClient) => Promise<unknown>, unknown]>([
    ['a saved note without version', (b) => b.putNote('n1', { title: '', content: '' }), { id: 'n1', updatedAt: 'x' }],
    ['a saved note with a text version', (b) => b.putNote('n1', { title: '', content: '' }), { id: 'n1', version: '4', updatedAt: 'x' }],
    ['an HTML page instead of a note', (b) => b.getNote('n1'), null],
    ['a notes page without notes', (b) => b.listNotesPage(), { hasMore: false }],
    ['a session without authenticated', (b) => b.getSession(), { message: '<html>' }],
    ['entities without a list', (b) => b.getEntities(), {}],
    ['categories without a list', (b) => b.putEntityCategories([]), { categories: null }],
    ['activities of the wrong shape', (b) => b.getMoodActivities(), { activity: [] }],
  ])('a success answer lacking what is needed (%s) fails with status 500', async (_name, call, body) => {
    const { backend } = client(() => (body === null ? new Response('<html>proxy</html>', { status: 200 }) : json(body)));
    const error = await call(backend).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BackendClientError);
    expect((error as BackendClientError).statusCode).toBe(500);
  });

  test('a version conflict carries the service code and details', async () => {
    const { backend } = client(() => json({ error: 'version_conflict', message: 'Конфликт', details: { currentVersion: 5 } }, 409));
    await expect(backend.putNote('n1', { title: '', content: '', version: 3 })).rejects.toMatchObject({
      name: 'BackendClientError',
      statusCode: 409,
      code: 'version_conflict',
      details: { currentVersion: 5 },
      message: 'Конфликт',
    });
  });

  test('categories and activities are read leniently', async () => {
    const { backend } = client((url) =>
      url.pathname.endsWith('/entity-categories')
        ? json({ categories: [{ id: ' projects ', name: 'Проекты', type: 'project', isDefault: true }, { id: 'x', name: 'A', type: 'note' }, { id: 'projects', name: 'dup' }, { id: '', name: 'no id' }] })
        : json(['  Спорт ', { label: 'Работа', source: 'preset', kind: 'planned', usageCount: 2 }, 'спорт']),
    );
    expect(await backend.getEntityCategories()).toEqual([
      { id: 'projects', name: 'Проекты', type: 'project', isDefault: true },
      { id: 'x', name: 'A', type: 'other', isDefault: false },
    ]);
    expect(await backend.getMoodActivities()).toEqual([
      { label: 'Спорт', source: 'custom', kind: 'current', usageCount: 0 },
      { label: 'Работа', source: 'preset', kind: 'planned', usageCount: 2 },
    ]);
  });

  test.each([
    ['an activity member', { activity: { label: 'Чтение', source: 'custom', kind: 'planned', usageCount: 1 } }, { label: 'Чтение', source: 'custom', kind: 'planned', usageCount: 1 }],
    ['the activity itself', { label: 'Чтение', kind: 'planned' }, { label: 'Чтение', source: 'custom', kind: 'planned', usageCount: 0 }],
    ['nothing readable', { ok: true }, { label: 'Чтение', source: 'custom', kind: 'planned', usageCount: 0 }],
  ])('postMoodActivity with %s', async (_name, body, expected) => {
    const { backend, calls } = client(() => json(body));
    expect(await backend.postMoodActivity(' Чтение ', 'planned')).toEqual(expected);
    expect(JSON.parse(String(calls[0]!.init.body))).toEqual({ label: ' Чтение ', kind: 'planned' });
  });
});

describe('cached storage queries', () => {
  test('the note list pages by cursor, ten at a time, until hasMore is false or the cursor is empty', async () => {
    const pages: Record<string, unknown> = {
      '': { notes: [{ id: 'n1' }], hasMore: true, nextCursor: 'c1' },
      c1: { notes: [{ id: 'n2' }], hasMore: true, nextCursor: '' },
    };
    const { backend, calls } = client((url) => json(pages[url.searchParams.get('cursor') ?? '']));
    const queryClient = new QueryClient();
    const observer = new InfiniteQueryObserver(queryClient, notesListQuery(' draft ', backend));
    const unsubscribe = observer.subscribe(() => undefined);
    await vi.waitFor(() => expect(observer.getCurrentResult().isSuccess).toBe(true));
    expect(observer.getCurrentResult().hasNextPage).toBe(true);
    await observer.fetchNextPage();
    const result = observer.getCurrentResult();
    expect(result.data?.pages.flatMap((p) => p.notes.map((n) => n.id))).toEqual(['n1', 'n2']);
    expect(result.hasNextPage).toBe(false);
    // The workspace's list stands by entry date.
    expect(calls.map((c) => c.url.search)).toEqual(['?limit=10&order=entry&search=draft', '?limit=10&order=entry&cursor=c1&search=draft']);
    expect(queryClient.getQueryCache().find({ queryKey: QueryKeys.backend.notes.listInfinite('draft'), exact: true })).toBeDefined();
    unsubscribe();
  });

  test('a note detail always asks the server', async () => {
    const { backend, calls } = client(() => json(NOTE));
    const queryClient = new QueryClient();
    await fetchNoteDetail(queryClient, 'n1', backend);
    await fetchNoteDetail(queryClient, 'n1', backend);
    expect(calls).toHaveLength(2);
  });

  test('a created activity joins the cached list, which is re-ordered by usage then label', async () => {
    const { backend } = client(() => json({ activity: { label: 'Бег', source: 'custom', kind: 'current', usageCount: 0 } }));
    const queryClient = new QueryClient();
    queryClient.setQueryData(QueryKeys.backend.mood.activities, [
      { label: 'Чтение', source: 'preset', kind: 'current', usageCount: 0 },
      { label: 'Работа', source: 'preset', kind: 'current', usageCount: 4 },
    ]);
    await queryClient.getMutationCache().build(queryClient, postMoodActivityMutation(queryClient, backend)).execute({ label: 'Бег', kind: 'current' });
    expect(queryClient.getQueryData<{ label: string }[]>(QueryKeys.backend.mood.activities)?.map((a) => a.label)).toEqual(['Работа', 'Бег', 'Чтение']);
    expect(moodActivitiesQuery(backend).queryKey).toEqual(['backend', 'mood', 'activities']);
  });
});
