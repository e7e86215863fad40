// Keystroke-to-paint bench of the editor surface in Chromium: serves page.html
// with Vite, types 200 characters through the real input path into notes of
// 100 to 50,000 paragraphs, the app's drawing (long notes in groups) beside the
// flat drawing, full rebuilds and the page alone (the key written straight into
// the text, no editor); then pastes 1,000 lines, selects all, copies, types a
// letter over everything and undoes it; last copies a 1,000-paragraph note
// whole and pastes 5,000 lines, typing in the pasted blocks. Writes the tables
// to editor.md and editor.json in the output folder.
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

// KOV_EDITOR_BENCH_SIZES and KOV_EDITOR_BENCH_MODES (comma-separated) run a part of the table.
const SIZES = process.env.KOV_EDITOR_BENCH_SIZES?.split(',').map(Number) ?? [100, 1000, 10000, 50000];
const MODES = process.env.KOV_EDITOR_BENCH_MODES?.split(',') ?? ['grouped', 'flat', 'full', 'page'];
/** Full rebuilds of every block on each key take seconds per key beyond this. */
const FULL_UP_TO = 10000;
/** Notes up to this many paragraphs are removed whole and brought back (KOV_EDITOR_BENCH_WIDE_UP_TO). */
const WIDE_UP_TO = Number(process.env.KOV_EDITOR_BENCH_WIDE_UP_TO ?? 50000);
const KEYSTROKES = 200;
const PASTED_LINES = 1000;
const WARMUP = 10;
/** The note that is copied whole, the copies timed, and the lines of the large paste typed into afterwards. */
const COPIED_PARAGRAPHS = 1000;
const COPY_ROUNDS = 5;
const HABIT_PASTED_LINES = 5000;
const HABIT_KEYSTROKES = 100;
/** How long a select all, copy, typing over all or undo may take to settle. */
const SETTLE_WITHIN = 120_000;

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
const habits = [];
try {
  // One page first, so that the server's first compilation of the modules is not timed.
  const warmup = await browser.newPage();
  await warmup.goto(`${origin}/page.html?paragraphs=10&mode=flat`);
  await warmup.waitForFunction(() => window.bench?.ready === true, null, { timeout: 120_000 });
  await warmup.close();
  for (const paragraphs of SIZES) {
    for (const mode of MODES) {
      if (mode === 'full' && paragraphs > FULL_UP_TO) continue;
      const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
      const page = await context.newPage();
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
      const { latencies, drawing, openMs } = await page.evaluate(() => window.bench);
      const measured = latencies.slice(WARMUP).sort((a, b) => a - b);

      // Paste 1,000 lines at the caret; then select all, copy, type a letter over
      // everything and undo that, each timed until the page has settled.
      await page.evaluate((lines) => window.bench.measurePaste(lines), PASTED_LINES);
      await page.waitForFunction(() => window.bench.pasteMs.length === 1, null, { polling: 'raf', timeout: 120_000 });
      const full = await page.evaluate(() => window.bench.textLength());
      const pasted = full - after;
      if (pasted < PASTED_LINES * 20) throw new Error(`${mode} ${paragraphs}: pasted ${pasted} characters`);
      let pressed = WARMUP + KEYSTROKES;
      const settle = async (key) => {
        await page.keyboard.press(key);
        pressed++;
        await page.waitForFunction((n) => window.bench.settled.length >= n, pressed, { polling: 'raf', timeout: SETTLE_WITHIN });
        return page.evaluate((n) => window.bench.settled[n - 1], pressed);
      };
      const selectAllPaintMs = await page.keyboard
        .press('Control+A')
        .then(() => page.waitForFunction((n) => window.bench.latencies.length > n, pressed, { polling: 'raf', timeout: SETTLE_WITHIN }))
        .then(() => page.evaluate((n) => window.bench.latencies[n], pressed));
      pressed++;
      const selectAllMs = await page
        .waitForFunction((n) => window.bench.settled.length >= n, pressed, { polling: 'raf', timeout: SETTLE_WITHIN })
        .then(() => page.evaluate((n) => window.bench.settled[n - 1], pressed))
        .catch(() => null);
      if (selectAllMs === null) console.error(`${paragraphs} ${mode}: the page did not settle within ${SETTLE_WITHIN} ms of select all`);
      if (!(await page.evaluate(() => window.bench.selectedAll()))) throw new Error(`${mode} ${paragraphs}: not all selected`);
      const copyMs = selectAllMs === null ? null : await settle('Control+C');
      const copied = copyMs === null ? full : await page.evaluate(() => navigator.clipboard.readText().then((text) => text.length));
      if (copied < full) throw new Error(`${mode} ${paragraphs}: copied ${copied} of ${full} characters`);
      // Select all + Delete, undo, select all + a letter, undo: each to the next paint and to the page settled.
      // The page alone has no editing of its own beyond writing keys at its caret.
      let wide = null;
      if (mode !== 'page' && paragraphs <= WIDE_UP_TO && copyMs !== null) {
        const timed = async (key) => {
          await page.keyboard.press(key);
          pressed++;
          await page.waitForFunction((n) => window.bench.settled.length >= n, pressed, { polling: 'raf', timeout: SETTLE_WITHIN });
          return page.evaluate((n) => ({ paintMs: window.bench.latencies[n - 1], settledMs: window.bench.settled[n - 1] }), pressed);
        };
        const expectLength = async (what, length) => {
          const actual = await page.evaluate(() => window.bench.textLength());
          if (actual !== length) throw new Error(`${mode} ${paragraphs}: ${what} left ${actual} characters, not ${length}`);
        };
        const remove = await timed('Delete');
        await expectLength('select all + Delete', 0);
        const undoRemove = await timed('Control+Z');
        await expectLength('undoing the removal', full);
        await timed('Control+A');
        if (!(await page.evaluate(() => window.bench.selectedAll()))) throw new Error(`${mode} ${paragraphs}: not all selected again`);
        const type = await timed('x');
        await expectLength('select all + typing', 1);
        const undoType = await timed('Control+Z');
        await expectLength('undoing the typing', full);
        wide = { remove, undoRemove, type, undoType };
      }
      const { pasteMs } = await page.evaluate(() => window.bench);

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
        openMs: ms(openMs),
        pasteMs: ms(pasteMs[0]),
        selectAllPaintMs: ms(selectAllPaintMs),
        selectAllMs: selectAllMs === null ? null : ms(selectAllMs),
        copyMs: copyMs === null ? null : ms(copyMs),
        wide:
          wide === null
            ? null
            : Object.fromEntries(Object.entries(wide).map(([name, t]) => [name, { paintMs: ms(t.paintMs), settledMs: ms(t.settledMs) }])),
      };
      rows.push(row);
      console.error(
        `${paragraphs} ${mode}: median ${row.medianMs} ms, p95 ${row.p95Ms} ms, syncDom ${row.drawMedianMs}/${row.drawP95Ms} ms, ` +
          `open ${row.openMs} ms, paste ${row.pasteMs} ms, select all ${row.selectAllPaintMs} ms (settled ${row.selectAllMs} ms), copy ${row.copyMs} ms, ` +
          (row.wide === null
            ? 'no wide edits'
            : `select all + Delete ${row.wide.remove.paintMs} ms (settled ${row.wide.remove.settledMs} ms), undo ${row.wide.undoRemove.settledMs} ms, ` +
              `select all + type ${row.wide.type.paintMs} ms (settled ${row.wide.type.settledMs} ms), undo ${row.wide.undoType.settledMs} ms`),
      );
      await context.close();
    }
  }

  // Copy all of a 1,000-paragraph note (the app's drawing); then paste 5,000
  // lines into a one-paragraph note, which gives 5,000 blocks, and type in them.
  if (process.env.KOV_EDITOR_BENCH_HABITS !== '0') {
    const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const open = async (count) => {
      const page = await context.newPage();
      await page.goto(`${origin}/page.html?paragraphs=${count}&mode=grouped`);
      await page.waitForFunction(() => window.bench?.ready === true, null, { timeout: 120_000 });
      await page.waitForFunction(() => document.getAnimations().length === 0, null, { timeout: 120_000 });
      return page;
    };
    const copyPage = await open(COPIED_PARAGRAPHS);
    const copyTimes = [];
    for (let round = 0; round < COPY_ROUNDS; round++) {
      await copyPage.keyboard.press('Control+A');
      await copyPage.waitForFunction((n) => window.bench.settled.length >= n, 2 * round + 1, { polling: 'raf', timeout: SETTLE_WITHIN });
      await copyPage.keyboard.press('Control+C');
      await copyPage.waitForFunction((n) => window.bench.settled.length >= n, 2 * round + 2, { polling: 'raf', timeout: SETTLE_WITHIN });
      copyTimes.push(await copyPage.evaluate((n) => ({ paintMs: window.bench.latencies[n - 1], settledMs: window.bench.settled[n - 1] }), 2 * round + 2));
    }
    const length = await copyPage.evaluate(() => window.bench.textLength());
    const copied = await copyPage.evaluate(() => navigator.clipboard.readText().then((text) => text.length));
    if (copied < length) throw new Error(`copy all of ${COPIED_PARAGRAPHS}: copied ${copied} of ${length} characters`);
    await copyPage.close();

    const pastePage = await open(1);
    await pastePage.evaluate((lines) => window.bench.measurePaste(lines), HABIT_PASTED_LINES);
    await pastePage.waitForFunction(() => window.bench.pasteMs.length === 1, null, { polling: 'raf', timeout: 120_000 });
    const blockCount = await pastePage.evaluate(() => window.bench.blockCount());
    if (blockCount !== HABIT_PASTED_LINES) throw new Error(`paste of ${HABIT_PASTED_LINES} lines gave ${blockCount} blocks`);
    await pastePage.waitForFunction(() => document.getAnimations().length === 0, null, { timeout: 120_000 });
    const letters = 'abcdefghijklmnopqrstuvwxyz';
    for (let i = 0; i < WARMUP + HABIT_KEYSTROKES; i++) {
      await pastePage.keyboard.press(letters[i % letters.length]);
      await pastePage.waitForFunction((n) => window.bench.latencies.length >= n, i + 1, { polling: 'raf' });
    }
    const { latencies, pasteMs } = await pastePage.evaluate(() => window.bench);
    const typed = latencies.slice(WARMUP).sort((a, b) => a - b);
    await pastePage.close();
    await context.close();
    const ms = (value) => Number(value.toFixed(2));
    const paint = copyTimes.map((t) => t.paintMs).sort((a, b) => a - b);
    const settledTimes = copyTimes.map((t) => t.settledMs).sort((a, b) => a - b);
    habits.push({
      copyAll: { paragraphs: COPIED_PARAGRAPHS, rounds: COPY_ROUNDS, paintMedianMs: ms(percentile(paint, 50)), settledMedianMs: ms(percentile(settledTimes, 50)) },
      paste: { lines: HABIT_PASTED_LINES, blocks: blockCount, pasteMs: ms(pasteMs[0]), typingMedianMs: ms(percentile(typed, 50)), typingP95Ms: ms(percentile(typed, 95)) },
    });
    console.error(`copy all of ${COPIED_PARAGRAPHS} paragraphs: ${habits[0].copyAll.paintMedianMs} ms to paint, ${habits[0].copyAll.settledMedianMs} ms settled`);
    console.error(`paste of ${HABIT_PASTED_LINES} lines: ${habits[0].paste.pasteMs} ms, ${blockCount} blocks; typing in them ${habits[0].paste.typingMedianMs}/${habits[0].paste.typingP95Ms} ms`);
  }
} finally {
  await browser.close();
  await server.close();
}

const fixed = (v) => (v === null ? '–' : v.toFixed(2));
const lines = [
  '| paragraphs | drawing | keystrokes | keystroke to paint, median (ms) | p95 (ms) | syncDom, median (ms) | p95 (ms) | open (ms) | paste 1,000 lines (ms) | select all (ms) | select all, settled (ms) | copy all (ms) |',
  '|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|',
  ...rows.map((r) => {
    const times = [r.medianMs, r.p95Ms, r.drawMedianMs, r.drawP95Ms, r.openMs, r.pasteMs, r.selectAllPaintMs, r.selectAllMs, r.copyMs].map(fixed);
    return `| ${[r.paragraphs.toLocaleString('en-US'), r.mode, r.keystrokes, ...times].join(' | ')} |`;
  }),
];
const wideLines = [
  '| paragraphs | drawing | select all + Delete, to paint (ms) | settled (ms) | undo, settled (ms) | select all + type, to paint (ms) | settled (ms) | undo, settled (ms) |',
  '|---:|---|---:|---:|---:|---:|---:|---:|',
  ...rows
    .filter((r) => r.wide !== null)
    .map((r) => {
      const { remove, undoRemove, type, undoType } = r.wide;
      const times = [remove.paintMs, remove.settledMs, undoRemove.settledMs, type.paintMs, type.settledMs, undoType.settledMs].map(fixed);
      return `| ${[r.paragraphs.toLocaleString('en-US'), r.mode, ...times].join(' | ')} |`;
    }),
];
const table = lines.join('\n');
const wideTable = wideLines.join('\n');
console.log(
  'Event to next paint (Chromium, headless; 200 keystrokes after 10 warm-up, then one paste and one select all); select all ' +
    'and copy, settled: event to the page settled (the last frame more than 34 ms after the one before)\n',
);
console.log(table);
console.log('\nRemoving a whole note (after the paste): select all + Delete, select all + a letter, and the undo of each\n');
console.log(wideTable);
const habitLines = [
  '| copy all of (paragraphs) | to paint, median (ms) | settled, median (ms) | paste of (lines) | blocks | paste (ms) | typing in them, median (ms) | p95 (ms) |',
  '|---:|---:|---:|---:|---:|---:|---:|---:|',
  ...habits.map(({ copyAll: c, paste: p }) =>
    `| ${[c.paragraphs.toLocaleString('en-US'), fixed(c.paintMedianMs), fixed(c.settledMedianMs), p.lines.toLocaleString('en-US'), p.blocks.toLocaleString('en-US'), fixed(p.pasteMs), fixed(p.typingMedianMs), fixed(p.typingP95Ms)].join(' | ')} |`,
  ),
];
const habitTable = habitLines.join('\n');
console.log('\nCopy all (Ctrl+C after Ctrl+A, five times) and a paste of plain lines with typing in the pasted blocks (app drawing)\n');
console.log(habitTable);
mkdirSync(out, { recursive: true });
writeFileSync(path.join(out, 'editor.md'), `${table}\n\n${wideTable}\n\n${habitTable}\n`);
writeFileSync(path.join(out, 'editor.json'), `${JSON.stringify({ rows, habits }, null, 2)}\n`);
