import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { authStore, type AuthUser } from '../../api';
import { fakeAccessToken, installFakeFetch, json, type RecordedRequest } from '../../api/test-support/fakes';
import { WorkspaceView } from './WorkspaceView';

const user: AuthUser = { id: 'u1', email: 'vera@example.com', displayName: 'Вера Лис', settings: {} };

function renderWorkspace() {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={queryClient}>
      <WorkspaceView />
    </QueryClientProvider>,
  );
}

const stored = {
  id: 'note-kept',
  title: 'Список дел',
  content: 'купить хлеб',
  version: 3,
  updatedAt: '2025-06-10T09:00:00.000Z',
};

function storage(authenticated: boolean, extra: Parameters<typeof installFakeFetch>[0] = {}) {
  return installFakeFetch({
    '/auth/me': () => json({ user }),
    '/auth/session': () => json({ authenticated, storageMode: 'local' }),
    '/entities': () => json({ entities: [] }),
    '/entity-categories': () => json({ categories: [] }),
    '/notes/note-kept': () => json(stored),
    '/notes/note-missing': () => json({ error: 'note_not_found', message: 'Заметка не найдена.' }, 404),
    'GET /notes': () => json({ notes: [{ ...stored, content: undefined }], hasMore: false, nextCursor: null }),
    ...extra,
  });
}

const gets = (requests: RecordedRequest[], suffix: string) => requests.filter((request) => request.method === 'GET' && request.url.endsWith(suffix)).length;

beforeEach(() => {
  authStore.setSession(user, { accessToken: fakeAccessToken('u1'), refreshToken: 'r', expiresAt: Date.now() + 3_600_000 });
  window.history.replaceState(null, '', '/');
});
afterEach(() => {
  vi.unstubAllGlobals();
  authStore.clearSession();
});

test('without storage: the Yandex Disk card; the closed sidebar is hidden and inert, its tabs a tab list when open', async () => {
  storage(false);
  renderWorkspace();
  expect(await screen.findByRole('button', { name: 'Подключить Yandex Disk' })).toBeInTheDocument();
  expect(screen.getByText('не подключено')).toBeInTheDocument();
  expect(screen.getByText('После входа Kov вернёт вас к заметкам.')).toBeInTheDocument();
  expect(screen.queryByRole('tablist')).toBeNull();
  const sidebar = document.querySelector('aside')!;
  expect(sidebar).toHaveAttribute('aria-hidden', 'true');
  expect(sidebar.hasAttribute('inert')).toBe(true);
});

test('an address naming a note that cannot open is asked for once, and the address lets go of it', async () => {
  const { requests } = storage(true);
  window.history.replaceState(null, '', '/?noteId=note-missing&x=1');
  renderWorkspace();
  await waitFor(() => expect(gets(requests, '/notes/note-missing')).toBe(1));
  await waitFor(() => expect(window.location.search).toBe('?x=1'));
  await act(() => new Promise((resolve) => setTimeout(resolve, 1500)));
  expect(gets(requests, '/notes/note-missing')).toBe(1);
});

test('a note opens from the address; Ctrl+S saves it, Ctrl+Shift+S does not', async () => {
  const { requests } = storage(true, {
    'PUT /notes/note-kept': () => json({ ...stored, version: 4, updatedAt: '2025-06-10T10:00:00.000Z' }),
  });
  window.history.replaceState(null, '', '/?noteId=note-kept');
  renderWorkspace();
  const title = await screen.findByDisplayValue('Список дел');
  await userEvent.type(title, '!');
  await userEvent.keyboard('{Control>}{Shift>}s{/Shift}{/Control}');
  expect(requests.filter((request) => request.method === 'PUT')).toHaveLength(0);
  await userEvent.keyboard('{Control>}s{/Control}');
  await waitFor(() => expect(requests.filter((request) => request.method === 'PUT')).toHaveLength(1));
  expect(JSON.parse(requests.find((request) => request.method === 'PUT')!.body!)).toMatchObject({ title: 'Список дел!', version: 3 });

  await userEvent.click(screen.getByRole('button', { name: 'Список заметок' }));
  const tabs = screen.getByRole('tablist');
  expect(within(tabs).getByRole('tab', { name: 'Заметки' })).toHaveAttribute('aria-selected', 'true');
  expect(await screen.findByRole('button', { name: 'Список дел!' })).toBeInTheDocument();
});
