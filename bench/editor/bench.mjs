// Keystroke-to-paint bench of the editor surface in Chromium: serves page.html
// with Vite, types 200 characters through the real input path into notes of
// 100, 1,000 and 10,000 paragraphs, incremental drawing beside full rebuilds
// and beside the page alone (the key written straight into the text, no editor),
// and writes the table to editor.md and editor.json in the output folder.
import { createRequire } from 'node:module';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const here = import.meta.dirname;
const root = path.resolve(here, '../..');
const out = process.argv[2] ?? path.join(root, 'build/bench');
const requireWeb = createRequire(path.join(root, 'web/package.json'));
const { createServer } = await import(pathToFileURL(requireWeb.resolve('vite')).href);
const { default: tailwindcss } = await import(pathToFileURL(requireWeb.resolve('@tailwindcss/vite')).href);
const { chromium } = requireWeb('playwright-core');

const SIZES = [100, 1000, 10000];
const MODES = ['incremental', 'full', 'page'];
const KEYSTROKES = 200;
const WARMUP = 10;

function percentile(sorted, p) {
  const index = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[index];
}

const server = await createServer({
  configFile: false,
  root: here,
  // The app's own stylesheet (web/styles) goes through the same Tailwind step as in the app.
  plugins: [tailwindcss()],
  logLevel: 'error',
  server: { host: '127.0.0.1', port: 0, hmr: false, fs: { allow: [root] } },
});
await server.listen();
const origin = server.resolvedUrls.local[0].replace(/\/$/, '');
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  // Frames are produced as soon as they are ready, so the figures measure the
  // editor's work and the page's rendering, not the wait for the display's refresh.
  args: [
    '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-gpu-vsync', '--disable-frame-rate-limit',
  ],
});

const rows = [];
try {
  for (const paragraphs of SIZES) {
    for (const mode of MODES) {
      const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
      await page.goto(`${origin}/page.html?paragraphs=${paragraphs}&mode=${mode}`);
      await page.waitForFunction(() => window.bench?.ready === true, null, { timeout: 120_000 });
      // The blocks' entry animations of the first drawing end before the first key.
      await page.waitForFunction(() => document.getAnimations().length === 0, null, { timeout: 120_000 });
      const before = await page.evaluate(() => window.bench.textLength());
      const letters = 'abcdefghijklmnopqrstuvwxyz';
      for (let i = 0; i < WARMUP + KEYSTROKES; i++) {
        await page.keyboard.press(letters[i % letters.length]);
        await page.waitForFunction((n) => window.bench.latencies.length >= n, i + 1, { polling: 'raf' });
      }
      const after = await page.evaluate(() => window.bench.textLength());
      if (after - before !== WARMUP + KEYSTROKES) throw new Error(`${mode} ${paragraphs}: typed ${after - before} characters`);
      const { latencies, drawing } = await page.evaluate(() => window.bench);
      const measured = latencies.slice(WARMUP).sort((a, b) => a - b);
      const drawn = drawing.slice(-KEYSTROKES).sort((a, b) => a - b);
      const ms = (value) => Number(value.toFixed(2));
      const row = {
        paragraphs,
        mode,
        keystrokes: measured.length,
        medianMs: ms(percentile(measured, 50)),
        p95Ms: ms(percentile(measured, 95)),
        drawMedianMs: drawn.length > 0 ? ms(percentile(drawn, 50)) : null,
        drawP95Ms: drawn.length > 0 ? ms(percentile(drawn, 95)) : null,
      };
      rows.push(row);
      console.error(`${paragraphs} ${mode}: median ${row.medianMs} ms, p95 ${row.p95Ms} ms, syncDom ${row.drawMedianMs}/${row.drawP95Ms} ms`);
      await page.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}

const lines = [
  '| paragraphs | drawing | keystrokes | keystroke to paint, median (ms) | p95 (ms) | syncDom, median (ms) | p95 (ms) |',
  '|---:|---|---:|---:|---:|---:|---:|',
  ...rows.map((r) => {
    const times = [r.medianMs, r.p95Ms, r.drawMedianMs, r.drawP95Ms].map((v) => (v === null ? '–' : v.toFixed(2)));
    return `| ${[r.paragraphs.toLocaleString('en-US'), r.mode, r.keystrokes, ...times].join(' | ')} |`;
  }),
];
const table = lines.join('\n');
console.log('Keystroke to next paint (Chromium, headless, 200 keystrokes after 10 warm-up)\n');
console.log(table);
mkdirSync(out, { recursive: true });
writeFileSync(path.join(out, 'editor.md'), `${table}\n`);
writeFileSync(path.join(out, 'editor.json'), `${JSON.stringify(rows, null, 2)}\n`);
