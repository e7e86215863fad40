// Photos bench in Chromium against a real kov-server: the upload of a
// 12-megapixel JPEG (4000 × 3000, made with ImageMagick) from the page, the
// time from opening its note to the first frame that shows it, and frame
// times while scrolling through a note of 200 photos (1600 × 1200 JPEGs),
// drawn at the text width from their 1280 copies.
// Writes photos.md and photos.json into the output folder.
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

const here = import.meta.dirname;
const root = path.resolve(here, '../..');
const out = process.argv[2] ?? path.join(root, 'build/bench');
const webRoot = process.argv[3] ?? path.join(root, 'build/web-bench-photos');
const requireWeb = createRequire(path.join(root, 'web/package.json'));
const { chromium } = requireWeb('playwright-core');

const PHOTOS = Number(process.env.KOV_BENCH_PHOTOS ?? 200);
const PASSWORD = 'quiet-thought-42';
// KOV_BENCH_RUNS sets how often the 12-megapixel photo is uploaded and drawn.
const RUNS = Number(process.env.KOV_BENCH_RUNS ?? 3);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}
const ms = (value) => Number(value.toFixed(1));
const median = (values) => percentile([...values].sort((a, b) => a - b), 50);
const progress = (text) => console.log(`photos bench: ${text}`);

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

async function signUp(page, origin) {
  const email = `photos-${Date.now()}@example.com`;
  await page.goto(`${origin}/`);
  await page.getByRole('button', { name: /Продолжить с Kov/ }).click();
  await page.waitForURL(/\/auth\/kov\/start\?/);
  await page.locator('input[name="email"]').fill(email);
  await page.locator('input[name="password"]').fill(PASSWORD);
  await page.locator('button[name="mode"][value="register"]').click();
  await page.getByRole('button', { name: 'Подключить Yandex Disk' }).click();
  await page.waitForURL(/\/auth\/yandex\/start/);
  const backInApp = () => page.waitForURL((url) => !url.pathname.startsWith('/api/'));
  // Signed in to the local provider, the connect page asks for nothing but its button.
  if ((await page.locator('input[name="password"]').count()) === 0) {
    await Promise.all([backInApp(), page.getByRole('button', { name: 'Подключить хранилище' }).click()]);
  } else {
    await page.locator('input[name="email"]').fill(email);
    await page.locator('input[name="password"]').fill(PASSWORD);
    await Promise.all([backInApp(), page.locator('form button[type="submit"]').first().click()]);
  }
  await page.locator('.kov-editable').waitFor({ timeout: 30_000 });
}

/** A JPEG with a comment segment after its start, so that each variant has bytes (and an id) of its own. */
function variant(jpeg, index) {
  const text = Buffer.from(`kov photos bench ${index}`);
  const length = Buffer.alloc(2);
  length.writeUInt16BE(text.length + 2);
  return Buffer.concat([jpeg.subarray(0, 2), Buffer.from([0xff, 0xfe]), length, text, jpeg.subarray(2)]);
}

/** Uploads the bytes from the page as the editor does; the answer and the ms it took. */
async function upload(page, bytes) {
  return page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}');
    const start = performance.now();
    const answer = await fetch('/api/attachments', {
      method: 'POST',
      headers: { 'Content-Type': 'image/jpeg', Authorization: `Bearer ${tokens.accessToken}` },
      body: data,
    });
    const body = await answer.json();
    return { status: answer.status, body, ms: performance.now() - start };
  }, bytes.toString('base64'));
}

/** Saves a note of image blocks through the storage service. */
async function saveNote(page, id, title, attachments) {
  const blocks = [
    { id: `${id}-text`, type: 'paragraph', attrs: {}, content: [{ text: title, marks: [] }], children: [], annotations: [] },
    ...attachments.map((a, i) => ({
      id: `${id}-image-${i}`,
      type: 'image',
      attrs: { src: `kov-attachment:${a.id}`, alt: '', width: a.width, height: a.height },
      content: [{ text: '', marks: [] }],
      children: [],
      annotations: [],
    })),
  ];
  const content = JSON.stringify({ format: 'kov.document', version: 1, document: { id, version: 1, blocks, crossBlockAnnotations: [] } });
  const status = await page.evaluate(
    async ({ id, body }) => {
      const tokens = JSON.parse(localStorage.getItem('kov.auth.tokens') ?? '{}');
      const answer = await fetch(`/api/notes/${id}`, { method: 'PUT', headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens.accessToken}` }, body });
      return answer.status;
    },
    { id, body: JSON.stringify({ title, content }) },
  );
  if (status !== 200) throw new Error(`saving ${id} answered ${status}`);
}

/** Opens the note by its address; ms from navigation to the frame that shows its first picture. */
async function firstDraw(page, origin, id) {
  await page.goto(`${origin}/?noteId=${id}`);
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const check = () => {
          const image = document.querySelector('.kov-editable img.kov-image[src^="blob:"]');
          if (image && image.complete && image.naturalWidth > 0) requestAnimationFrame(() => resolve(performance.now()));
          else requestAnimationFrame(check);
        };
        check();
      }),
  );
}

/** Scrolls the editor from top to bottom, 120 px per frame; the frame intervals and pictures shown. */
async function scrollFrames(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const editable = document.querySelector('.kov-editable');
        let scroller = editable.parentElement;
        while (scroller && !['auto', 'scroll'].includes(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
        scroller.scrollTop = 0;
        const frames = [];
        let last = performance.now();
        const step = (now) => {
          frames.push(now - last);
          last = now;
          if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1 || frames.length > 4000) {
            const shown = Array.from(document.querySelectorAll('.kov-editable img.kov-image')).filter((i) => i.src.startsWith('blob:')).length;
            resolve({ frames: frames.slice(1), shown, height: scroller.scrollHeight });
            return;
          }
          scroller.scrollTop += 120;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
}

async function main() {
  const folder = mkdtempSync(path.join(tmpdir(), 'kov-photos-bench-'));
  const { origin, child } = await startServer(path.join(folder, 'data'));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    progress('making the pictures');
    const big = path.join(folder, 'big.jpg');
    execFileSync('convert', ['-size', '4000x3000', 'plasma:fractal', '-quality', '90', big]);
    const small = path.join(folder, 'small.jpg');
    execFileSync('convert', ['-size', '1600x1200', 'plasma:fractal', '-quality', '85', small]);
    const bigBytes = readFileSync(big);
    const smallBytes = readFileSync(small);

    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    await signUp(page, origin);

    const uploads = [];
    const draws = [];
    for (let run = 0; run < RUNS; run++) {
      const answer = await upload(page, variant(bigBytes, 10_000 + run));
      if (answer.status !== 201) throw new Error(`upload answered ${answer.status}`);
      uploads.push(answer.ms);
      const id = `note-big${run}`;
      await saveNote(page, id, `Большое фото ${run}`, [answer.body]);
      draws.push(await firstDraw(page, origin, id));
    }
    progress(`12 MP upload ${ms(median(uploads))} ms, first draw ${ms(median(draws))} ms`);

    const attachments = [];
    for (let start = 0; start < PHOTOS; start += 8) {
      const batch = await Promise.all(
        Array.from({ length: Math.min(8, PHOTOS - start) }, (_, k) => upload(page, variant(smallBytes, start + k))),
      );
      for (const answer of batch) {
        if (answer.status !== 201) throw new Error(`upload answered ${answer.status}`);
        attachments.push(answer.body);
      }
    }
    await saveNote(page, 'note-album', `Альбом из ${PHOTOS} фото`, attachments);
    const albumFirstDraw = await firstDraw(page, origin, 'note-album');
    const first = await scrollFrames(page);
    const second = await scrollFrames(page);
    const coldFrames = [...first.frames].sort((a, b) => a - b);
    const warmFrames = [...second.frames].sort((a, b) => a - b);
    progress(`scroll of ${PHOTOS} photos: cold p50/p95/max ${ms(percentile(coldFrames, 50))}/${ms(percentile(coldFrames, 95))}/${ms(coldFrames.at(-1))} ms`);

    const result = {
      bigPhoto: { width: 4000, height: 3000, bytes: bigBytes.length, uploadMedianMs: ms(median(uploads)), firstDrawMedianMs: ms(median(draws)), runs: RUNS },
      album: {
        photos: PHOTOS,
        firstDrawMs: ms(albumFirstDraw),
        height: first.height,
        shownAfterScroll: second.shown,
        coldScroll: { frames: coldFrames.length, medianMs: ms(percentile(coldFrames, 50)), p95Ms: ms(percentile(coldFrames, 95)), maxMs: ms(coldFrames.at(-1)) },
        warmScroll: { frames: warmFrames.length, medianMs: ms(percentile(warmFrames, 50)), p95Ms: ms(percentile(warmFrames, 95)), maxMs: ms(warmFrames.at(-1)) },
      },
    };
    mkdirSync(out, { recursive: true });
    writeFileSync(path.join(out, 'photos.json'), `${JSON.stringify(result, null, 2)}\n`);
    writeFileSync(
      path.join(out, 'photos.md'),
      [
        '# Photos',
        '',
        '| measure | value |',
        '|---|---|',
        `| 12 MP JPEG (${(bigBytes.length / 1048576).toFixed(1)} MiB) upload, median of ${RUNS} (ms) | ${result.bigPhoto.uploadMedianMs} |`,
        `| its note opened to the frame that shows it, median (ms) | ${result.bigPhoto.firstDrawMedianMs} |`,
        `| note of ${PHOTOS} photos opened to its first picture (ms) | ${result.album.firstDrawMs} |`,
        `| first scroll through it, 120 px a frame: median / p95 / longest frame (ms, ${coldFrames.length} frames) | ${result.album.coldScroll.medianMs} / ${result.album.coldScroll.p95Ms} / ${result.album.coldScroll.maxMs} |`,
        `| second scroll: median / p95 / longest frame (ms, ${warmFrames.length} frames) | ${result.album.warmScroll.medianMs} / ${result.album.warmScroll.p95Ms} / ${result.album.warmScroll.maxMs} |`,
        `| pictures shown after the scrolls | ${second.shown} of ${PHOTOS} |`,
        '',
      ].join('\n'),
    );
  } finally {
    await browser.close();
    child.kill('SIGTERM');
    rmSync(folder, { recursive: true, force: true });
  }
}

await main();
