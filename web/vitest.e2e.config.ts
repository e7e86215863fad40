import { defineConfig } from 'vitest/config';

// Browser tests: playwright-core drives Debian's Chromium against a real
// kov-server (serving the front end built for same-origin services) and a Vite
// server for the engine harness pages.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.ts'],
    globalSetup: ['./e2e/support/global-setup.ts'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
