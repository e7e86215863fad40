// Notes workspace bench in Chromium against a real kov-server holding 5,000
// notes of one user: time from opening the workspace to the first painted
// list, time to load all 5,000 entries by scrolling, time from choosing
// another grouping to its paint, frame times while scrolling through the
// loaded list, and the characters the page serializes (JSON.stringify) per
// keystroke while typing into a 5,000-character note. Writes workspace.md
// and workspace.json into the output folder.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

const here = import.meta.dirname;
const root = path.resolve(here, '../..');
const out = process.argv[2] ?? path.join(root, 'build/bench');
const webRoot = process.argv[3] ?? path.join(root, 'build/web-bench-workspace');
const requireWeb = createRequire(path.join(root, 'web/package.json'));
const { chromium } = requireWeb('playwright-core');

// KOV_BENCH_NOTES sets another count for a quick look.
const NOTES = Number(process.env.KOV_BENCH_NOTES ?? 5000);
const PASSWORD = 'quiet-thought-42';
const OPEN_RUNS = 5;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}
const ms = (value) => Number(value.toFixed(1));

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function startServer(dataDir) {
  const port = await freePort();
  // Not 127.0.0.1: the page then reaches every service on its own origin.
  const origin = `http://127.0.0.2:${port}`;
  const child = spawn(path.join(root, 'build/bin/kov-server'), ['--listen', `127.0.0.2:${port}`, '--data-dir', dataDir, '--web-root', webRoot], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('kov-server did not start')), 15_000);
    child.once('exit', (code) => reject(new Error(`kov-server exited with ${code}`)));
    child.stdout.on('data', (chunk) => {
      if (String(chunk).includes('kov-server listening on')) {
        clearTimeout(timer);
        resolve();
      }
    });
  });
  return { origin, child };
}

/** Registers through the local provider and connects the storage, as a new user does. */
async function signUp(page, origin) {
  const email = `bench-${Date.now()}@example.com`;
  await page.goto(`${origin}/`);
  await page.getByRole('button', { name: /Продолжить с Kov/ }).click();
  await page.waitForURL(/\/auth\/kov\/start\?/);
  await page.locator('input[name="email"]').fill(email);
  await page.locator('input[name="password"]').fill(PASSWORD);
  await page.locator('button[name="mode"][value="register"]').click();
  await page.getByRole('button', { name: 'Подключить Yandex Disk' }).click();
  await page.waitForURL(/\/auth\/yandex\/start/);
  const backInApp = () => page.waitForURL((url) => !url.pathname.startsWith('/api/'));
  // The connect page shows one button while the browser is signed in to Kov's provider, else the form.
  if ((await page.locator('input[name="password"]').count()) === 0) {
    await Promise.all([backInApp(), page.getByRole('button', { name: 'Подключить хранилище' }).click()]);
  } else {
    await page.locator('input[name="email"]').fill(email);
    await page.locator('input[name="password"]').fill(PASSWORD);
    await Promise.all([backInApp(), page.locator('form button[type="submit"]').first().click()]);
  }
  await page.locator(EDITOR).waitFor({ timeout: 30_000 });
}

const EDITOR = '.kov-editor-work-area .kov-editable';
/** Keys typed into the long note, and the length of its text. */
const KEYSTROKES = 11;
const LONG_NOTE_CHARS = 5000;

/** Counts what JSON.stringify writes in the page (installed before the app's scripts). */
function countStringify() {
  const original = JSON.stringify;
  window.__kovStringified = 0;
  JSON.stringify = function (...args) {
    const text = original.apply(this, args);
    if (typeof text === 'string') window.__kovStringified += text.length;
    return text;
  };
}

/**
 * Opens a note of 5,000 characters and types 11 keys into it, 40 ms apart;
 * the characters serialized per keystroke while typing, and again with the
 * quiet second after (its autosave and draft included).
 */
async function serializedPerKeystroke(page, origin, notesUrl) {
  const id = 'note-long-5000';
  await page.evaluate(
    async ({ notesUrl, id, length }) => {
      const token = JSON.parse(localStorage.getItem('kov.auth.tokens')).accessToken;
      const text = 'долгая строка текста '.repeat(Math.ceil(length / 21)).slice(0, length);
      const document = { id, version: 1, blocks: [{ id: 'long', type: 'paragraph', content: [{ text, marks: [] }], attrs: {}, children: [], annotations: [] }], crossBlockAnnotations: [] };
      const content = JSON.stringify({ format: 'kov.document', version: 1, document }, null, 2);
      const answer = await fetch(`${notesUrl}/${id}`, {
        method: 'PUT',
        credentials: 'include',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ title: 'Длинная', content }),
      });
      if (!answer.ok) throw new Error(`long note: HTTP ${answer.status}`);
    },
    { notesUrl, id, length: LONG_NOTE_CHARS },
  );
  await page.goto(`${origin}/?noteId=${id}`);
  await page.locator(EDITOR).waitFor({ timeout: 30_000 });
  await page.waitForFunction((selector) => (document.querySelector(selector)?.textContent ?? '').length >= 5000, EDITOR);
  await page.locator(EDITOR).click();
  await page.keyboard.press('Control+End');
  await page.waitForTimeout(1500);
  await page.evaluate(() => (window.__kovStringified = 0));
  await page.keyboard.type('абвгдежзийк'.slice(0, KEYSTROKES), { delay: 40 });
  const typing = await page.evaluate(() => window.__kovStringified);
  await page.waitForTimeout(1500);
  const withSave = await page.evaluate(() => window.__kovStringified);
  return { whileTyping: Math.round(typing / KEYSTROKES), withSave: Math.round(withSave / KEYSTROKES) };
}

/** Saves the notes through the page's own storage address, eight at a time. */
async function seed(page, notesUrl) {
  await page.evaluate(
    async ({ notesUrl, count }) => {
      const token = JSON.parse(localStorage.getItem('kov.auth.tokens')).accessToken;
      const words = ['море', 'книга', 'проект', 'прогулка', 'встреча', 'план', 'идея', 'вечер'];
      let next = 0;
      const worker = async () => {
        while (next < count) {
          const index = next++;
          const id = `note-b${String(index).padStart(6, '0')}`;
          const document = {
            id,
            version: 1,
            blocks: [{ id: `b${index}`, type: 'paragraph', content: [{ text: `Заметка ${index}: ${words[index % words.length]} и ${words[(index * 3) % words.length]}.`, marks: [] }], attrs: {}, children: [], annotations: [] }],
            crossBlockAnnotations: [],
          };
          const content = JSON.stringify({ format: 'kov.document', version: 1, document }, null, 2);
          const put = () =>
            fetch(`${notesUrl}/${id}`, {
              method: 'PUT',
              credentials: 'include',
              headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
              body: JSON.stringify({ title: `Заметка ${index}`, content }),
            });
          // A busy machine may drop a connection now and then: each note is tried up to three times.
          let response = null;
          for (let attempt = 0; attempt < 3 && response === null; attempt++) response = await put().catch(() => null);
          if (response === null || !response.ok) throw new Error(`seed ${id}: ${response === null ? 'no answer' : `HTTP ${response.status}`}`);
        }
      };
      await Promise.all(Array.from({ length: 8 }, worker));
    },
    { notesUrl, count: NOTES },
  );
}

/** Opens the workspace and the notes panel at once; ms from navigation to the first frame with a card. */
async function openToFirstList(page, origin) {
  await page.goto(`${origin}/`);
  await page.getByRole('button', { name: 'Список заметок' }).click();
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const check = () => {
          if (document.querySelector('aside[data-drawer-open="true"] [data-note-id]')) requestAnimationFrame(() => resolve(performance.now()));
          else requestAnimationFrame(check);
        };
        check();
      }),
  );
}

async function loadWholeList(page) {
  await page.evaluate(async (count) => {
    const body = document.getElementById('kov-drawer-body');
    const cards = () => body.querySelectorAll('[data-note-id]').length;
    const deadline = performance.now() + 600_000;
    while (cards() < count && performance.now() < deadline) {
      body.scrollTop = body.scrollHeight;
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
  }, NOTES);
  return page.evaluate(() => document.querySelectorAll('#kov-drawer-body [data-note-id]').length);
}

/** Chooses a grouping; ms from the click to the frame that shows it. */
async function regroup(page, from, to) {
  await page.getByRole('button', { name: from }).click();
  const item = page.getByRole('menuitem', { name: to });
  await item.waitFor();
  return page.evaluate(
    (label) =>
      new Promise((resolve) => {
        const target = [...document.querySelectorAll('[role="menuitem"]')].find((element) => element.textContent === label);
        const start = performance.now();
        target.click();
        const check = () => {
          const button = [...document.querySelectorAll('#kov-drawer-body button[aria-haspopup="menu"]')].find((element) => element.textContent.includes(label));
          if (button) requestAnimationFrame(() => resolve(performance.now() - start));
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      }),
    to,
  );
}

/** Scrolls the loaded list from top to bottom in steps of 120 px per frame; the frame intervals. */
async function scrollFrames(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const body = document.getElementById('kov-drawer-body');
        body.scrollTop = 0;
        const frames = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          frames.push(now - last);
          last = now;
          if (body.scrollTop + body.clientHeight >= body.scrollHeight - 1 || frames.length > 1200) resolve(frames.slice(1));
          else {
            body.scrollTop += 120;
            requestAnimationFrame(step);
          }
        };
        requestAnimationFrame(step);
      }),
  );
}

const dataDir = mkdtempSync(path.join(tmpdir(), 'kov-bench-workspace-'));
const { origin, child } = await startServer(dataDir);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(countStringify);
  const page = await context.newPage();
  let notesUrl = null;
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (notesUrl === null && /\/notes$/.test(url.pathname)) notesUrl = `${url.origin}${url.pathname}`;
  });
  await signUp(page, origin);
  if (notesUrl === null) throw new Error('the page never asked for the note list');
  const seedStart = performance.now();
  await seed(page, notesUrl);
  const seedSeconds = (performance.now() - seedStart) / 1000;

  const progress = (text) => process.stderr.write(`workspace bench: ${text}\n`);
  progress(`seeded ${NOTES} notes in ${seedSeconds.toFixed(1)} s`);
  page.on('crash', () => progress('the page crashed'));
  const opens = [];
  for (let run = 0; run < OPEN_RUNS; run++) opens.push(await openToFirstList(page, origin));
  opens.sort((a, b) => a - b);
  progress(`open → first list: ${opens.map((value) => value.toFixed(0)).join(', ')} ms`);

  const loadStart = performance.now();
  const loaded = await loadWholeList(page);
  const loadSeconds = (performance.now() - loadStart) / 1000;
  progress(`loaded ${loaded} entries by scrolling in ${loadSeconds.toFixed(1)} s`);
  const toWeeks = await regroup(page, 'Дни', 'Недели');
  const toMonths = await regroup(page, 'Недели', 'Месяцы');
  const toDays = await regroup(page, 'Месяцы', 'Дни');
  progress(`regroup: ${toWeeks.toFixed(1)} / ${toMonths.toFixed(1)} / ${toDays.toFixed(1)} ms`);
  const frames = (await scrollFrames(page)).sort((a, b) => a - b);
  const serialized = await serializedPerKeystroke(page, origin, notesUrl);
  progress(`serialized per keystroke on a ${LONG_NOTE_CHARS}-character note: ${serialized.whileTyping} while typing, ${serialized.withSave} with the save`);

  const result = {
    notes: NOTES,
    seedSeconds: ms(seedSeconds),
    openToFirstListMedianMs: ms(percentile(opens, 50)),
    openToFirstListMaxMs: ms(opens.at(-1)),
    loadedEntries: loaded,
    loadAllByScrollingSeconds: ms(loadSeconds),
    serializedCharsPerKeystroke: serialized.whileTyping,
    serializedCharsPerKeystrokeWithSave: serialized.withSave,
    regroupMs: { week: ms(toWeeks), month: ms(toMonths), day: ms(toDays) },
    scrollFrames: frames.length,
    scrollFrameMedianMs: ms(percentile(frames, 50)),
    scrollFrameP95Ms: ms(percentile(frames, 95)),
  };
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, 'workspace.json'), `${JSON.stringify(result, null, 2)}\n`);
  const table = [
    '# Notes workspace (Chromium, kov-server, 5,000 notes)',
    '',
    '| measure | value |',
    '|---|---|',
    `| open → first painted list, median of ${OPEN_RUNS} (ms) | ${result.openToFirstListMedianMs} |`,
    `| open → first painted list, worst (ms) | ${result.openToFirstListMaxMs} |`,
    `| entries loaded by scrolling | ${loaded} |`,
    `| time to load them all by scrolling (s) | ${result.loadAllByScrollingSeconds} |`,
    `| characters serialized per keystroke, ${LONG_NOTE_CHARS}-character note: while typing / with the autosave | ${serialized.whileTyping} / ${serialized.withSave} |`,
    `| regroup ${loaded} entries to weeks / months / days, click → paint (ms) | ${toWeeks.toFixed(1)} / ${toMonths.toFixed(1)} / ${toDays.toFixed(1)} |`,
    `| scrolling the loaded list: frame median / p95 (ms, ${frames.length} frames) | ${result.scrollFrameMedianMs} / ${result.scrollFrameP95Ms} |`,
    '',
  ].join('\n');
  writeFileSync(path.join(out, 'workspace.md'), table);
  process.stdout.write(table);
} finally {
  await browser.close();
  child.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
}
