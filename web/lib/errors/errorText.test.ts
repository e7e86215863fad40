import { describe, expect, test } from 'vitest';
import { errorText, isNetworkFailure, NO_CONNECTION } from './errorText';

describe('errorText', () => {
  test.each([
    ['Chromium network failure', new TypeError('Failed to fetch'), NO_CONNECTION],
    ['Firefox network failure', new TypeError('NetworkError when attempting to fetch resource.'), NO_CONNECTION],
    ['WebKit network failure', new TypeError('Load failed'), NO_CONNECTION],
    ['a programming fault is not a lost connection', new TypeError('x is not a function'), 'x is not a function'],
    ["the server's own message", new Error('Заметка не найдена'), 'Заметка не найдена'],
    ['an empty message', new Error('  '), 'запасной текст'],
    ['not an error at all', 'oops', 'запасной текст'],
  ])('%s', (_name, error, expected) => {
    expect(errorText(error, 'запасной текст')).toBe(expected);
  });

  test('an abort is no network failure', () => {
    expect(isNetworkFailure(new DOMException('aborted', 'AbortError'))).toBe(false);
  });
});
