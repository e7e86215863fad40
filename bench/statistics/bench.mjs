// Render-time bench of the statistics page in Chromium: builds page.html with
// Vite and serves it, lets the page's client deliver a 365-day report of a heavy writer and
// measures, per run, the time from the data's arrival to the report on screen
// and to every chart drawn, and the long tasks (over 50 ms) until the charts
// have settled. The machine may be shared: each figure is given as the median
// of the runs and the worst run, and the tasks are also measured in CPU time
// of the page's main thread (from a trace), which other processes on the
// machine do not stretch. Writes the table to statistics.md and
// statistics.json in the output folder.
import { createRequire } from 'node:module';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const here = import.meta.dirname;
const root = path.resolve(here, '../..');
const web = path.join(root, 'web');
const out = process.argv[2] ?? path.join(root, 'build/bench');
const requireWeb = createRequire(path.join(web, 'package.json'));
const { build, preview } = await import(pathToFileURL(requireWeb.resolve('vite')).href);
const { default: tailwindcss } = await import(pathToFileURL(requireWeb.resolve('@tailwindcss/vite')).href);
const { default: react } = await import(pathToFileURL(requireWeb.resolve('@vitejs/plugin-react')).href);
const { chromium } = requireWeb('playwright-core');

const RUNS = 5;
const SETTLE_MS = 2500;
const WIDTHS = [1440, 390];

// The page is built as the app is (production React, minified), then served.
const pageDir = path.join(root, 'build/bench-pages/statistics');
const shared = {
  configFile: false,
  root: here,
  logLevel: 'error',
  plugins: [react(), tailwindcss()],
  // The page's packages are the front end's own.
  resolve: { alias: [{ find: /^(react|react-dom|@tanstack\/react-query|recharts)(\/.*)?$/, replacement: `${web}/node_modules/$1$2` }] },
};
await build({
  ...shared,
  define: { __KOV_SERVICE_ORIGIN__: JSON.stringify(''), __KOV_FEATURE_FLAGS__: '{}' },
  build: { outDir: pageDir, emptyOutDir: true, rollupOptions: { input: path.join(here, 'page.html') } },
});
const server = await preview({ ...shared, build: { outDir: pageDir }, preview: { host: '127.0.0.1', port: 0 } });
const origin = server.resolvedUrls.local[0].replace(/\/$/, '');
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

const TRACE_CATEGORIES = ['toplevel', 'blink.user_timing'];

/** CPU time (ms) of each task of the page's main thread from the "bench-deliver" mark on. */
function taskCpuTimes(traceBuffer) {
  const parsed = JSON.parse(traceBuffer.toString());
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const mark = events.find((event) => event.name === 'bench-deliver');
  if (!mark) throw new Error('no delivery mark in the trace');
  return events
    .filter((event) => event.name === 'ThreadControllerImpl::RunTask' && event.pid === mark.pid && event.tid === mark.tid && event.ts + event.dur >= mark.ts)
    .map((event) => (event.tdur ?? event.dur) / 1000);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = [];
try {
  for (const width of WIDTHS) {
    const runs = [];
    for (let run = 0; run < RUNS + 1; run++) {
      const page = await browser.newPage({ viewport: { width, height: 960 } });
      await page.goto(`${origin}/page.html`);
      await page.waitForFunction(() => window.bench?.ready === true, null, { timeout: 120_000 });
      await page.waitForTimeout(300);
      await browser.startTracing(page, { categories: TRACE_CATEGORIES });
      await page.evaluate(() => window.bench.deliver());
      await page.waitForFunction(() => window.bench.deliverToPaintMs >= 0 && window.bench.deliverToChartsMs >= 0, null, { timeout: 60_000 });
      await page.waitForTimeout(SETTLE_MS);
      const result = await page.evaluate(() => ({
        paint: window.bench.deliverToPaintMs,
        charts: window.bench.deliverToChartsMs,
        tasks: [...window.bench.longTasks],
        points: window.bench.points,
      }));
      result.cpuTasks = taskCpuTimes(await browser.stopTracing());
      if (result.points !== 365) throw new Error(`report of ${result.points} days`);
      // The first run warms Vite's transforms and the browser's caches.
      if (run > 0) runs.push(result);
      await page.close();
    }
    const longest = runs.map((r) => Math.max(0, ...r.tasks));
    const longestCpu = runs.map((r) => Math.max(0, ...r.cpuTasks));
    const row = {
      viewport: `${width}x960`,
      runs: runs.length,
      dataToPaintMedianMs: Number(median(runs.map((r) => r.paint)).toFixed(1)),
      dataToPaintMaxMs: Number(Math.max(...runs.map((r) => r.paint)).toFixed(1)),
      dataToChartsMedianMs: Number(median(runs.map((r) => r.charts)).toFixed(1)),
      longestTaskMedianMs: Number(median(longest).toFixed(1)),
      longestTaskMs: Number(Math.max(...longest).toFixed(1)),
      longTasksOver50MedianPerRun: median(runs.map((r) => r.tasks.filter((t) => t > 50).length)),
      longTasksOver50: runs.reduce((sum, r) => sum + r.tasks.filter((t) => t > 50).length, 0),
      longestTaskCpuMedianMs: Number(median(longestCpu).toFixed(1)),
      longestTaskCpuMs: Number(Math.max(...longestCpu).toFixed(1)),
      tasksOver50CpuMedianPerRun: median(runs.map((r) => r.cpuTasks.filter((t) => t > 50).length)),
    };
    rows.push(row);
    console.error(
      `${row.viewport}: data to paint ${row.dataToPaintMedianMs} ms (max ${row.dataToPaintMaxMs}), to every chart ${row.dataToChartsMedianMs} ms, ` +
        `longest task ${row.longestTaskMedianMs} ms (max ${row.longestTaskMs}), over 50 ms: ${row.longTasksOver50} (${longest.map((t) => t.toFixed(0)).join(' ')}); ` +
        `in CPU time ${row.longestTaskCpuMedianMs} ms (max ${row.longestTaskCpuMs}; ${longestCpu.map((t) => t.toFixed(0)).join(' ')})`,
    );
  }
} finally {
  await browser.close();
  await new Promise((resolve) => server.httpServer.close(resolve));
}

const table = [
  '| viewport | runs | data to paint, median (ms) | max (ms) | every chart drawn, median (ms) | longest task, median (ms) | max (ms) | long tasks over 50 ms, median per run | all runs | longest task in CPU time, median (ms) | max (ms) | tasks over 50 ms CPU, median per run |',
  '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|',
  ...rows.map(
    (r) =>
      `| ${r.viewport} | ${r.runs} | ${r.dataToPaintMedianMs.toFixed(1)} | ${r.dataToPaintMaxMs.toFixed(1)} | ${r.dataToChartsMedianMs.toFixed(1)} | ` +
      `${r.longestTaskMedianMs.toFixed(1)} | ${r.longestTaskMs.toFixed(1)} | ${r.longTasksOver50MedianPerRun} | ${r.longTasksOver50} | ` +
      `${r.longestTaskCpuMedianMs.toFixed(1)} | ${r.longestTaskCpuMs.toFixed(1)} | ${r.tasksOver50CpuMedianPerRun} |`,
  ),
].join('\n');
console.log('Statistics page, 365-day report of a heavy writer (Chromium, headless)\n');
console.log(table);
mkdirSync(out, { recursive: true });
writeFileSync(path.join(out, 'statistics.md'), `${table}\n`);
writeFileSync(path.join(out, 'statistics.json'), `${JSON.stringify(rows, null, 2)}\n`);
