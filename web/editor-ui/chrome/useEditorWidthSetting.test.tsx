import { act, render, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { authStore, type AuthUser } from '../../api/auth';
import { installFakeFetch, json } from '../../api/test-support/fakes';
import { useEditorWidthSetting, type EditorWidthSetting } from './useEditorWidthSetting';

function profile(editor: unknown): AuthUser {
  return { id: 'u1', email: 'reader@example.com', settings: { featureFlags: {}, editor } as AuthUser['settings'] };
}

function renderSetting(enabled = true) {
  const seen: { current: EditorWidthSetting | null } = { current: null };
  function Probe() {
    seen.current = useEditorWidthSetting(enabled);
    return null;
  }
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { mutations: { retry: false } } })}>
      <Probe />
    </QueryClientProvider>,
  );
  return seen;
}

afterEach(() => {
  act(() => authStore.clearSession());
  vi.unstubAllGlobals();
});

test.each([
  [{ widthPx: 760 }, 760],
  [{ widthPx: 0 }, null],
  [{ widthPx: -40 }, null],
  [{ widthPx: '800' }, null],
  [{}, null],
  [null, null],
])('a stored editor setting %j reads as the width %s', (editor, expected) => {
  authStore.setUser(profile(editor));
  expect(renderSetting().current?.contentWidthPx).toBe(expected);
});

test('a change stays local; each commit sends one patch and keeps the width', async () => {
  authStore.setUser(profile({ widthPx: 700 }));
  const { requests } = installFakeFetch({
    'PATCH /auth/me/settings': (request) => json({ user: profile(JSON.parse(request.body!).settings.editor) }),
  });
  const setting = renderSetting();
  act(() => setting.current!.onChange!(812));
  expect(setting.current!.contentWidthPx).toBe(812);
  expect(requests).toHaveLength(0);

  act(() => setting.current!.onCommit!(820));
  act(() => setting.current!.onCommit!(844));
  expect(setting.current!.contentWidthPx).toBe(844);
  await waitFor(() => expect(requests).toHaveLength(2));
  expect(requests.map((request) => JSON.parse(request.body!))).toEqual([
    { settings: { editor: { widthPx: 820 } } },
    { settings: { editor: { widthPx: 844 } } },
  ]);
  await waitFor(() => expect(authStore.getState().user?.settings?.editor?.widthPx).toBe(844));
  expect(setting.current!.contentWidthPx).toBe(844);
});

test('a refused save brings the stored width back', async () => {
  authStore.setUser(profile({ widthPx: 700 }));
  installFakeFetch({ 'PATCH /auth/me/settings': () => json({ error: 'unavailable' }, 503) });
  const setting = renderSetting();
  act(() => setting.current!.onCommit!(900));
  expect(setting.current!.contentWidthPx).toBe(900);
  await waitFor(() => expect(setting.current!.contentWidthPx).toBe(700));
});

test('not enabled: no width and nothing to call, whatever is stored', () => {
  authStore.setUser(profile({ widthPx: 760 }));
  const setting = renderSetting(false).current!;
  expect(setting).toEqual({ enabled: false, contentWidthPx: null });
});
