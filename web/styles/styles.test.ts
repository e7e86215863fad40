// @vitest-environment node
import { readFileSync, readdirSync } from 'node:fs';

const folder = new URL('./', import.meta.url);
const sheets = readdirSync(folder).filter((name) => name.endsWith('.css'));
const source = sheets.map((name) => readFileSync(new URL(name, folder), 'utf8')).join('\n');

/** Every custom property declared in the sheets, whitespace collapsed, last declaration kept. */
const declared = new Map(
  Array.from(source.matchAll(/(--[\w-]+)\s*:\s*([^;{}]+);/g), ([, name, value]) => [name!, value!.replace(/\s+/g, ' ').trim()]),
);

test('the entry imports every sheet of the folder', () => {
  const entry = readFileSync(new URL('index.css', folder), 'utf8');
  expect(entry).toMatch(/^@import "tailwindcss";/);
  for (const name of sheets.filter((sheet) => sheet !== 'index.css')) expect(entry).toContain(`"./${name}"`);
});

test.each([
  ['--color-surface', '#faf8f5'],
  ['--color-surface-2', '#f0ebe3'],
  ['--color-surface-3', '#c9b99a'],
  ['--color-paper', '#fffcf8'],
  ['--color-chrome', '#fffcf8e0'],
  ['--color-border-dim', '#8b735538'],
  ['--color-accent', '#836c50'],
  ['--color-accent-strong', '#745d43'],
  ['--color-accent-soft', '#e7ddd0'],
  ['--color-ink', '#6f5b45'],
  ['--color-ink-strong', '#433422'],
  ['--color-ink-soft', '#756350'],
  ['--stats-blue', '#325b6f'],
  ['--stats-blue-soft', '#8db5c4'],
  ['--stats-teal', '#2f8f83'],
  ['--stats-rose', '#b65a6b'],
  ['--stats-amber', '#d6a94f'],
  ['--stats-amber-strong', '#a76f2a'],
  ['--stats-violet', '#6f58b9'],
  ['--stats-heat-0', 'rgba(50, 91, 111, 0.08)'],
  ['--stats-heat-1', 'rgba(50, 91, 111, 0.18)'],
  ['--stats-heat-2', 'rgba(47, 143, 131, 0.34)'],
  ['--stats-heat-3', 'rgba(214, 169, 79, 0.64)'],
  ['--stats-heat-4', 'rgba(111, 88, 185, 0.82)'],
  ['--app-radius', '12px'],
  ['--app-shadow-soft', '0 16px 44px rgba(139, 115, 85, 0.12)'],
  ['--app-shadow-lift', '0 24px 70px rgba(139, 115, 85, 0.16)'],
  ['--app-shadow-float', '0 18px 40px rgba(139, 115, 85, 0.14)'],
  ['--app-shadow-drawer', '18px 0 50px rgba(67, 52, 34, 0.18)'],
  ['--app-shadow-bottom-sheet', '0 -18px 60px rgba(67, 52, 34, 0.25)'],
  ['--app-shadow-dock', '0 10px 28px rgba(67, 52, 34, 0.11)'],
  ['--app-shadow-panel', '0 8px 18px rgba(67, 52, 34, 0.055)'],
  ['--app-shadow-panel-soft', '0 8px 22px rgba(67, 52, 34, 0.045)'],
  ['--app-shadow-card', '0 12px 28px rgba(67, 52, 34, 0.1)'],
  ['--app-shadow-chip', '0 4px 12px rgba(139, 115, 85, 0.1)'],
  ['--app-shadow-submit', '0 4px 14px rgba(139, 115, 85, 0.28)'],
  ['--app-shadow-strong-pill', '0 10px 24px rgba(47, 45, 42, 0.16)'],
  ['--app-shadow-button', '0 10px 24px rgba(139, 115, 85, 0.18)'],
  ['--app-shadow-button-active', '0 12px 28px rgba(139, 115, 85, 0.18)'],
  ['--app-ease-soft', 'cubic-bezier(0.22, 1, 0.36, 1)'],
  ['--font-mono', '"JetBrains Mono", "Fira Code", "Cascadia Code", monospace'],
])('design value %s is %s', (name, value) => {
  expect(declared.get(name)).toBe(value);
});

test('body and display fonts lead with Manrope and Sora', () => {
  expect(declared.get('--font-sans')).toMatch(/^"Manrope", .*sans-serif$/);
  expect(declared.get('--font-display')).toMatch(/^"Sora", "Manrope", .*sans-serif$/);
});

test('reduced motion cuts every animation and transition to 1 ms, once, without smooth scrolling', () => {
  const block = source.slice(source.indexOf('@media (prefers-reduced-motion: reduce)'));
  for (const rule of [
    'animation-duration: 1ms !important',
    'animation-iteration-count: 1 !important',
    'transition-duration: 1ms !important',
    'scroll-behavior: auto !important',
  ]) {
    expect(block).toContain(rule);
  }
  expect(block).toMatch(/\*,\s*\*::before,\s*\*::after\s*\{/);
});

test.each([
  'block-fade-in',
  'block-settle',
  'panel-fade-in',
  'stats-panel-in',
  'login-preview-settle',
  'editor-focus-panel-breathe',
  'editor-work-area-calm',
  'editor-work-area-haze',
  'skeleton-shimmer',
  'orbit-spin',
  'orbit-pulse',
  'spin',
  'pulse',
  'mood-glyph-sink',
  'mood-glyph-sway',
  'mood-glyph-breathe',
  'mood-glyph-rise',
  'mood-glyph-bloom',
  'mood-glyph-spark',
])('animation %s is defined', (name) => {
  expect(source).toContain(`@keyframes ${name} {`);
});

test('every own class is styled', () => {
  const classes = `kov-editable kov-block kov-block-collapsed kov-collapsed-wrapper kov-collapsed-icon kov-collapsed-text
    kov-collapsed-badge kov-callout kov-callout-info kov-callout-warning kov-callout-error kov-callout-tip kov-callout-note
    kov-highlight kov-entity kov-note-link kov-inline-code kov-todo-item kov-todo-checkbox kov-todo-box kov-todo-check
    kov-todo-checked kov-todo-content kov-floating-panel kov-editor-work-area-content kov-editor-work-area-content-rounded
    kov-editor-work-area-content-square kov-editor-work-area-panel kov-editor-work-area-panel-left
    kov-editor-work-area-panel-right kov-editor-focus-frame kov-editor-focus-panel kov-editor-focus-panel-left
    kov-editor-focus-panel-right kov-editor-compact-vertical kov-editor-skeleton kov-shell kov-soft-transition
    kov-state-transition kov-block-entering kov-mood-glyph kov-mood-glyph-core kov-mood-glyph-spark
    kov-mood-glyph-animate-awful kov-mood-glyph-animate-bad kov-mood-glyph-animate-ok kov-mood-glyph-animate-good
    kov-mood-glyph-animate-great kov-stats-shell kov-stats-hero kov-stats-card kov-stats-icon kov-stats-inset
    kov-stats-kicker kov-stats-note kov-stats-segmented kov-stats-segmented-active kov-stats-activity-row
    kov-period-selector kov-period-selector-thumb kov-login-page kov-login-ambient kov-login-auth-panel kov-login-mark
    kov-login-preview kov-login-preview-sheet app-display app-skeleton app-loading-orbit app-loading-orbit-ring
    app-loading-orbit-core`.split(/\s+/);
  const missing = classes.filter((name) => !new RegExp(`\\.${name}(?![\\w-])`).test(source));
  expect(missing).toEqual([]);
});

test('the touch application fixes the page and turns off rubber-banding', () => {
  expect(source).toMatch(/html\.touch-app,\s*html\.touch-app body\s*\{[^}]*overflow: hidden;[^}]*overscroll-behavior-y: none;/);
});

test('the font faces come with the app and never hold up the first paint', () => {
  const faces = Array.from(source.matchAll(/@font-face\s*\{([^}]*)\}/g), ([, body]) => body!);
  const families = new Set(faces.map((body) => /font-family:\s*"([^"]+)"/.exec(body)?.[1]));
  expect(families).toEqual(new Set(['Manrope', 'Sora']));
  for (const body of faces) {
    expect(body).toMatch(/font-display:\s*swap;/);
    // Without its range, a weight's second subset would hide the first from every character.
    expect(body).toMatch(/unicode-range:/);
    expect(body).toMatch(/src:\s*url\("@fontsource\/[\w-]+\/files\/[\w-]+\.woff2"\) format\("woff2"\);/);
  }
  expect(source).not.toMatch(/url\(["']?(https?:)?\/\//);
});
