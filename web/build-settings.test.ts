import { describe, expect, test } from 'vitest';
import { FEATURE_FLAG_DEFAULTS, SERVICE_ORIGIN } from './build-settings';

describe('build settings', () => {
  test('the default build talks to the local kov-server gateway', () => {
    expect(SERVICE_ORIGIN).toBe(process.env.KOV_SERVICE_ORIGIN ?? 'http://127.0.0.1:8790');
    expect(typeof FEATURE_FLAG_DEFAULTS).toBe('object');
  });
});
