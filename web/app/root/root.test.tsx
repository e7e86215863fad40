import { renderHook } from '@testing-library/react';
import { detectRuntime } from './runtime';
import { chooseScreen } from './screen';
import { TOUCH_CLASS, useTouchClass } from './touchClass';

test.each([
  ['marker present', { __KOV_DESKTOP__: Object.freeze({ version: '0.1.0' }) }, 'desktop'],
  ['no marker', {}, 'browser'],
  ['no page', undefined, 'browser'],
])('runtime with %s is %s', (_case, win, runtime) => {
  expect(detectRuntime(win as Window | undefined)).toBe(runtime);
});

test('the touch class is on the root element only while asked, and leaves with the component', () => {
  const root = document.documentElement;
  const { rerender, unmount } = renderHook(({ on }) => useTouchClass(on), { initialProps: { on: true } });
  expect(root).toHaveClass(TOUCH_CLASS);
  rerender({ on: false });
  expect(root).not.toHaveClass(TOUCH_CLASS);
  rerender({ on: true });
  unmount();
  expect(root).not.toHaveClass(TOUCH_CLASS);
});

describe('screen choice', () => {
  const user = (settings: unknown) => ({ id: 'u1', email: 'a@b.c', settings }) as never;
  test.each([
    ['anonymous', 'anonymous', null, 'sign-in'],
    ['anonymous with a stale user', 'anonymous', user({}), 'sign-in'],
    ['checking, no profile yet', 'checking', null, 'loading'],
    ['checking, stored profile with settings', 'checking', user({ featureFlags: {} }), 'app'],
    ['authenticated, settings null', 'authenticated', user(null), 'loading'],
    ['authenticated, settings absent', 'authenticated', user(undefined), 'loading'],
    ['authenticated, empty settings', 'authenticated', user({}), 'app'],
  ] as const)('%s → %s', (_case, status, u, screenName) => {
    expect(chooseScreen({ status, user: u })).toBe(screenName);
  });
});
