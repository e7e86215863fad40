/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// Build settings. KOV_SERVICE_ORIGIN: the origin of the five services (the local
// kov-server gateway by default; set it empty for the loopback and same-origin
// fallbacks). KOV_FEATURE_FLAGS: a JSON object of interface flag defaults.
const serviceOrigin = process.env.KOV_SERVICE_ORIGIN ?? 'http://127.0.0.1:8790';
const featureFlags = JSON.parse(process.env.KOV_FEATURE_FLAGS ?? '{}') as Record<string, boolean>;

// Modules that only the pages loaded on demand may hold (the charts of the
// statistics page): the entry script, which holds up the first paint, never
// carries them.
const LAZY_ONLY = /\/node_modules\/recharts\//;

/** Fails the build when a module meant for a lazily loaded chunk lands in the entry script. */
function keepOutOfEntry(lazyOnly: RegExp): Plugin {
  return {
    name: 'kov-keep-out-of-entry',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const file of Object.values(bundle)) {
        if (file.type !== 'chunk' || !file.isEntry) continue;
        const leaked = Object.keys(file.modules).filter((id) => lazyOnly.test(id));
        if (leaked.length > 0) this.error(`the entry script holds modules meant for a lazy chunk: ${leaked.slice(0, 5).join(', ')}`);
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), keepOutOfEntry(LAZY_ONLY)],
  define: {
    __KOV_SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
    __KOV_FEATURE_FLAGS__: JSON.stringify(featureFlags),
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The desktop shell embeds every built file: the entry script, one
    // stylesheet, the chunks loaded on demand and the font files. Fonts stay
    // files of their own, fetched only for the text shown,
    // so the stylesheet that holds up the first paint stays small.
    assetsInlineLimit: (file: string, content: Buffer) => !file.endsWith('.woff2') && content.length < 100_000,
    cssCodeSplit: false,
    rolldownOptions: { output: { chunkFileNames: 'assets/chunks/[name]-[hash].js' } },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./test-setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
});
