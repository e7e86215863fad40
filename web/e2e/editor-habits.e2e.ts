import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { artifactPath } from './support/browser';
import { expectCaret, useEditorHarness } from './support/editor-harness';
import { block, caret, documentOf, load, state, texts, type HarnessState } from './harness/editor-fixtures';

// Lists, Markdown shortcuts, code lines, the end of note links, undo by word
// and structured paste, typed in Chromium as a user types them.

let page: Page;
useEditorHarness((opened) => (page = opened), { clipboard: true });

const kinds = (s: HarnessState) => s.doc.blocks.map((b) => [b.type, b.content.map((r) => r.text).join('')]);
const marksOf = (s: HarnessState, index = 0) => s.doc.blocks[index].content.map((r) => [r.text, r.marks.map((m) => m.type).join('+')]);
const empty = () => load(page, documentOf(block('p', 'paragraph', '')));
/** The keyboard focus is still on the editable element. */
const focusInText = () => page.evaluate(() => document.activeElement?.id);

describe('block shortcuts', () => {
  test.each([
    ['# ', 'heading', { level: 1 }, 'H1'],
    ['## ', 'heading', { level: 2 }, 'H2'],
    ['### ', 'heading', { level: 3 }, 'H3'],
    ['- ', 'list-item', { listType: 'bullet', indent: 0 }, 'DIV'],
    ['* ', 'list-item', { listType: 'bullet', indent: 0 }, 'DIV'],
    ['12. ', 'list-item', { listType: 'ordered', indent: 0 }, 'DIV'],
    ['> ', 'blockquote', {}, 'BLOCKQUOTE'],
    ['[] ', 'todo-item', { checked: false, indent: 0 }, 'DIV'],
    ['[x] ', 'todo-item', { checked: true, indent: 0 }, 'DIV'],
    ['``` ', 'code', { language: 'plain' }, 'PRE'],
  ])('%j makes a %s; one undo gives back the typed characters', async (marker, type, attrs, tag) => {
    await empty();
    await page.keyboard.type(`${marker}Текст`);
    let s = await state(page);
    expect(s.doc.blocks).toHaveLength(1);
    expect(s.doc.blocks[0]).toMatchObject({ type, attrs });
    expect(texts(s)).toEqual(['Текст']);
    expect(await page.evaluate(() => document.querySelector('#editable > [data-block-id]')!.tagName)).toBe(tag);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    s = await state(page);
    expect(kinds(s)).toEqual([['paragraph', marker]]);
    expectCaret(s, 'p', marker.length);
  });

  test('"---" and Enter draw a divider with the caret in a new paragraph after it', async () => {
    await empty();
    await page.keyboard.type('---');
    await page.keyboard.press('Enter');
    await page.keyboard.type('после');
    const s = await state(page);
    expect(kinds(s)).toEqual([['horizontal-rule', ''], ['paragraph', 'после']]);
    expect(await page.locator('#editable > .kov-block-horizontal-rule hr').count()).toBe(1);
    expectCaret(s, s.doc.blocks[1].id, 5);
  });

  test('inline marks close on their last character and the text after them is plain', async () => {
    await empty();
    await page.keyboard.type('a **жир** b *кур* c `код` d ~~зач~~ e');
    const s = await state(page);
    expect(marksOf(s)).toEqual([
      ['a ', ''],
      ['жир', 'bold'],
      [' b ', ''],
      ['кур', 'italic'],
      [' c ', ''],
      ['код', 'code'],
      [' d ', ''],
      ['зач', 'strikethrough'],
      [' e', ''],
    ]);
    expect(await page.locator('#editable span[style*="font-weight: 700"]').allTextContents()).toEqual(['жир']);
  });
});

describe('lists', () => {
  test('Tab and Shift+Tab nest and lift items and keep the focus; numbers count per level', async () => {
    await empty();
    await page.keyboard.type('1. один');
    await page.keyboard.press('Enter');
    await page.keyboard.type('два');
    await page.keyboard.press('Tab');
    expect(await focusInText()).toBe('editable');
    await page.keyboard.press('Enter');
    await page.keyboard.type('три');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.type('четыре');
    const s = await state(page);
    expect(s.doc.blocks.map((b) => [b.content[0].text, b.attrs.listType, b.attrs.indent])).toEqual([
      ['один', 'ordered', 0],
      ['два', 'ordered', 1],
      ['три', 'ordered', 1],
      ['четыре', 'ordered', 0],
    ]);
    expect(await page.$$eval('#editable > [data-block-id]', (els) => els.map((el) => el.getAttribute('data-list-number')))).toEqual(['1', '1', '2', '2']);
    expect(await focusInText()).toBe('editable');
    await page.screenshot({ path: artifactPath('editor-habits-list.png') });
  });

  test('Tab in a paragraph neither types nor moves the focus; in a checklist it nests the item', async () => {
    await load(page, documentOf(block('p', 'paragraph', 'текст'), block('t', 'todo-item', 'дело', { checked: false })), caret('p', 2));
    await page.keyboard.press('Tab');
    let s = await state(page);
    expect(texts(s)).toEqual(['текст', 'дело']);
    expect(await focusInText()).toBe('editable');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    s = await state(page);
    expect(s.doc.blocks[1]).toMatchObject({ type: 'todo-item', attrs: { checked: false, indent: 1 } });
    expect(await focusInText()).toBe('editable');
  });

  test('Enter on an empty nested item lifts it, then ends the list; Backspace at an item start makes a paragraph', async () => {
    await load(page, documentOf(block('a', 'list-item', 'a', { listType: 'bullet', indent: 1 })), caret('a', 1));
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    let s = await state(page);
    expect(s.doc.blocks.map((b) => [b.type, b.attrs.indent])).toEqual([['list-item', 1], ['list-item', 0]]);
    await page.keyboard.press('Enter');
    s = await state(page);
    expect(s.doc.blocks.map((b) => b.type)).toEqual(['list-item', 'paragraph']);
    await load(page, documentOf(block('a', 'list-item', 'пункт', { listType: 'ordered' })), caret('a', 0));
    await page.keyboard.press('Backspace');
    s = await state(page);
    expect(kinds(s)).toEqual([['paragraph', 'пункт']]);
  });
});

describe('code blocks', () => {
  test('Enter adds lines, Tab two spaces; Enter on the empty last line leaves the block', async () => {
    await load(page, documentOf(block('c', 'code', '', { language: 'plain' })), caret('c', 0));
    await page.keyboard.type('if (a) {');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.type('b();');
    await page.keyboard.press('Enter');
    let s = await state(page);
    expect(kinds(s)).toEqual([['code', 'if (a) {\n  b();\n']]);
    expectCaret(s, 'c', 16);
    const lines = await page.evaluate(() => document.querySelector('[data-block-id="c"]')!.getClientRects()[0].height);
    expect(lines).toBeGreaterThan(50);
    await page.keyboard.press('Enter');
    await page.keyboard.type('дальше');
    s = await state(page);
    expect(kinds(s)).toEqual([['code', 'if (a) {\n  b();'], ['paragraph', 'дальше']]);
  });
});

describe('note links end', () => {
  test('text typed after a chosen link, or before it, is not part of it', async () => {
    await empty();
    await page.keyboard.type('см. [[Plug');
    await expect.poll(async () => (await state(page)).trigger.open).toBe(true);
    await page.keyboard.press('Enter');
    await page.keyboard.type(' дальше');
    let s = await state(page);
    expect(marksOf(s)).toEqual([['см. ', ''], ['Plugin System', 'noteLink'], [' дальше', '']]);
    expect(await page.locator('.kov-note-link').allTextContents()).toEqual(['Plugin System']);
    await page.keyboard.press('Home');
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
    await page.keyboard.type('x');
    s = await state(page);
    expect(marksOf(s)).toEqual([['см. x', ''], ['Plugin System', 'noteLink'], [' дальше', '']]);
  });
});

describe('undo by word', () => {
  test('Ctrl+Z takes back a typed word at a time; Ctrl+Y and Ctrl+Shift+Z bring it back', async () => {
    await empty();
    await page.keyboard.type('Встреча с командой');
    await page.keyboard.press('Control+z');
    let s = await state(page);
    expect(texts(s)).toEqual(['Встреча с ']);
    await page.keyboard.press('Control+z');
    s = await state(page);
    expect(texts(s)).toEqual(['Встреча ']);
    await page.keyboard.press('Control+y');
    s = await state(page);
    expect(texts(s)).toEqual(['Встреча с ']);
    await page.keyboard.press('Control+Shift+z');
    s = await state(page);
    expect(texts(s)).toEqual(['Встреча с командой']);
  });

  test('a pause of more than a second ends the step', async () => {
    await empty();
    await page.keyboard.type('abc');
    await page.waitForTimeout(1200);
    await page.keyboard.type('def');
    await page.keyboard.press('Control+z');
    expect(texts(await state(page))).toEqual(['abc']);
  });
});

describe('paste keeps structure', () => {
  async function writeClipboard(items: Record<string, string>) {
    await page.evaluate(async (entries) => {
      const parts = Object.fromEntries(Object.entries(entries).map(([type, text]) => [type, new Blob([text], { type })]));
      await navigator.clipboard.write([new ClipboardItem(parts)]);
    }, items);
  }

  test('HTML: headings, nested lists, quotes, code, dividers and marks', async () => {
    await empty();
    await writeClipboard({
      'text/html':
        '<h2>План</h2><ul><li>раз<ul><li>два</li></ul></li></ul><ol><li>три</li></ol><blockquote>цитата</blockquote><pre>a\n b</pre><hr><p><b>ж</b> <i>к</i> <u>п</u> <s>з</s> <code>c</code> <mark>м</mark> <span>просто</span></p>',
      'text/plain': 'plain',
    });
    await page.keyboard.press('Control+v');
    const s = await state(page);
    expect(s.doc.blocks.map((b) => [b.type, b.content.map((r) => r.text).join(''), b.attrs.listType ?? b.attrs.level ?? '', b.attrs.indent ?? ''])).toEqual([
      ['heading', 'План', 2, ''],
      ['list-item', 'раз', 'bullet', 0],
      ['list-item', 'два', 'bullet', 1],
      ['list-item', 'три', 'ordered', 0],
      ['blockquote', 'цитата', '', ''],
      ['code', 'a\n b', '', ''],
      ['horizontal-rule', '', '', ''],
      ['paragraph', 'ж к п з c м просто', '', ''],
    ]);
    expect(marksOf(s, 7).filter(([, m]) => m !== '')).toEqual([['ж', 'bold'], ['к', 'italic'], ['п', 'underline'], ['з', 'strikethrough'], ['c', 'code']]);
    expect(s.doc.blocks[7].annotations).toMatchObject([{ type: 'highlight', range: { anchor: { offset: 10 }, head: { offset: 11 } } }]);
    await page.keyboard.press('Control+z');
    expect(kinds(await state(page))).toEqual([['paragraph', '']]);
  });

  test('plain text: one paragraph per line, the shortcuts read per line', async () => {
    await empty();
    await page.evaluate(() => navigator.clipboard.writeText('# Заголовок\n- пункт\n  - вложенный\n[x] сделано\nтекст'));
    await page.keyboard.press('Control+v');
    const s = await state(page);
    expect(s.doc.blocks.map((b) => [b.type, b.content[0].text, b.attrs.indent ?? ''])).toEqual([
      ['heading', 'Заголовок', ''],
      ['list-item', 'пункт', 0],
      ['list-item', 'вложенный', 1],
      ['todo-item', 'сделано', 0],
      ['paragraph', 'текст', ''],
    ]);
  });

  test('copy then paste inside Kov gives identical blocks and marks', async () => {
    const source = [
      block('h', 'heading', 'Заголовок', { level: 2 }),
      block('l', 'list-item', [{ text: 'жирный', marks: [{ type: 'bold' }] }, { text: ' пункт', marks: [] }], { listType: 'ordered', indent: 1 }),
      block('t', 'todo-item', 'дело', { checked: true, indent: 0 }),
      block('q', 'blockquote', 'цитата'),
      block('c', 'code', 'x\ny', { language: 'plain' }),
    ];
    await load(page, documentOf(...source), caret('h', 0));
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+c');
    await empty();
    await page.keyboard.press('Control+v');
    const s = await state(page);
    const shape = (b: { type: string; attrs: unknown; content: unknown }) => ({ type: b.type, attrs: b.attrs, content: b.content });
    expect(s.doc.blocks.map(shape)).toEqual(source.map(shape));
  });
});
