import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { expectCaret, useEditorHarness } from './support/editor-harness';
import { block, caret, documentOf, load, state, texts } from './harness/editor-fixtures';

let page: Page;
useEditorHarness((opened) => (page = opened));

// The harness search answers "Plugin System", "Planning" and "Diary", filtered by the query.
describe('"[[" note links', () => {
  test('the trigger opens with the query, arrows wrap, Enter links the chosen note', async () => {
    await load(page, documentOf(block('p', 'paragraph', '')));
    await page.keyboard.type('see [[Pl');
    let s = await state(page);
    expect(s.trigger).toMatchObject({ open: true, query: 'Pl', selectedIndex: 0 });
    expect(s.trigger.results.map((r) => r.title)).toEqual(['Plugin System', 'Planning']);
    await page.keyboard.press('ArrowUp');
    expect((await state(page)).trigger.selectedIndex).toBe(1);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    s = await state(page);
    expect(s.trigger.selectedIndex).toBe(1);
    expectCaret(s, 'p', 8);
    await page.keyboard.press('Enter');
    await page.keyboard.type(' ok');
    s = await state(page);
    expect(s.trigger.open).toBe(false);
    expect(s.doc.blocks).toHaveLength(1);
    expect(s.doc.blocks[0].content).toEqual([
      { text: 'see ', marks: [] },
      { text: 'Planning', marks: [{ type: 'noteLink', attrs: { noteId: 'note-plans', noteTitle: 'Planning' } }] },
      { text: ' ok', marks: [] },
    ]);
    expectCaret(s, 'p', 15);
    const link = page.locator('.kov-note-link');
    expect(await link.getAttribute('data-note-id')).toBe('note-plans');
    expect(await link.getAttribute('data-note-title')).toBe('Planning');
  });

  test('Escape closes the list and keeps the text; "]]" closes it', async () => {
    await load(page, documentOf(block('p', 'paragraph', '')));
    await page.keyboard.type('[[Di');
    expect((await state(page)).trigger.open).toBe(true);
    await page.keyboard.press('Escape');
    let s = await state(page);
    expect(s.trigger.open).toBe(false);
    expect(texts(s)).toEqual(['[[Di']);
    expectCaret(s, 'p', 4);

    await page.keyboard.type('a');
    expect((await state(page)).trigger).toMatchObject({ open: true, query: 'Dia' });
    await page.keyboard.type(']]');
    s = await state(page);
    expect(s.trigger.open).toBe(false);
    expect(texts(s)).toEqual(['[[Dia]]']);
    expectCaret(s, 'p', 7);
    await page.keyboard.press('Enter');
    s = await state(page);
    expect(texts(s)).toEqual(['[[Dia]]', '']);
  });

  test('a click on a note link navigates to its note', async () => {
    const link = { type: 'noteLink', attrs: { noteId: 'note-diary', noteTitle: '<b>Diary</b>' } };
    await load(page, documentOf(block('p', 'paragraph', [{ text: 'go ', marks: [] }, { text: '<b>Diary</b>', marks: [link] }])), caret('p', 0));
    await page.locator('.kov-note-link').click();
    expect(await page.evaluate(() => window.harness.navigated)).toEqual(['note-diary']);
    expect(await page.locator('#editable b').count()).toBe(0);
    expect(await page.locator('.kov-note-link').getAttribute('data-note-title')).toBe('<b>Diary</b>');
  });
});
