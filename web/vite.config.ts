/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// Build settings. KOV_SERVICE_ORIGIN: the origin of the five services (the local
// kov-server gateway by default; set it empty for the loopback and same-origin
// fallbacks). KOV_FEATURE_FLAGS: a JSON object of interface flag defaults.
const serviceOrigin = process.env.KOV_SERVICE_ORIGIN ?? 'http://127.0.0.1:8790';
const featureFlags = JSON.parse(process.env.KOV_FEATURE_FLAGS ?? '{}') as Record<string, boolean>;

export default defineConfig({
  plugins: [react(), tailwindcss()],
  define: {
    __KOV_SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
    __KOV_FEATURE_FLAGS__: JSON.stringify(featureFlags),
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The desktop shell embeds exactly one script and one stylesheet.
    assetsInlineLimit: 100_000,
    cssCodeSplit: false,
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./test-setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
});
