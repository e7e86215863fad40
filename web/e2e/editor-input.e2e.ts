import { beforeAll, describe, expect, test } from 'vitest';
import type { CDPSession, Page } from 'playwright-core';
import { expectCaret, useEditorHarness } from './support/editor-harness';
import { block, caret, clickAt, documentOf, load, state, texts, type HarnessState } from './harness/editor-fixtures';

let page: Page;
useEditorHarness((opened) => (page = opened), { clipboard: true });

/** The Editor's selection and the page's selection both run from anchor to head. */
function expectRange(s: HarnessState, anchor: [string, number], head: [string, number]) {
  const range = { anchor: { blockId: anchor[0], offset: anchor[1] }, head: { blockId: head[0], offset: head[1] } };
  expect(s.selection).toEqual({ ...range, isCollapsed: false });
  expect(s.page).toEqual(range);
}

const marksOf = (s: HarnessState, index = 0) =>
  s.doc.blocks[index].content.map((r) => [r.text, r.marks.map((m) => m.type).join('+')]);

describe('typing and the two-space rule', () => {
  test('each character is one command; a typed word is one undo step; the caret follows', async () => {
    await load(page, documentOf(block('p', 'paragraph', '')));
    await page.keyboard.type('abc');
    let s = await state(page);
    expect(texts(s)).toEqual(['abc']);
    expectCaret(s, 'p', 3);
    await page.keyboard.press('Control+z');
    s = await state(page);
    expect(texts(s)).toEqual(['']);
    expectCaret(s, 'p', 0);
  });

  test('a second space after a word becomes a full stop; after nothing it stays a space', async () => {
    await load(page, documentOf(block('p', 'paragraph', '')));
    await page.keyboard.type('Hi  there');
    let s = await state(page);
    expect(texts(s)).toEqual(['Hi. there']);
    expectCaret(s, 'p', 9);
    await load(page, documentOf(block('p', 'paragraph', '')));
    await page.keyboard.type('  ');
    s = await state(page);
    expect(texts(s)).toEqual(['  ']);
    expectCaret(s, 'p', 2);
  });
});

describe('Enter and Backspace', () => {
  test('Enter in the middle of a paragraph splits it; at the end of a heading it adds a paragraph', async () => {
    await load(page, documentOf(block('p', 'paragraph', 'abcd')), caret('p', 2));
    await page.keyboard.press('Enter');
    let s = await state(page);
    expect(texts(s)).toEqual(['ab', 'cd']);
    expect(s.doc.blocks.map((b) => b.type)).toEqual(['paragraph', 'paragraph']);
    expectCaret(s, s.doc.blocks[1].id, 0);

    await load(page, documentOf(block('h', 'heading', 'Title', { level: 2 })), caret('h', 5));
    await page.keyboard.press('Enter');
    await page.keyboard.type('x');
    s = await state(page);
    expect(s.doc.blocks.map((b) => [b.type, b.content[0].text])).toEqual([['heading', 'Title'], ['paragraph', 'x']]);
    expectCaret(s, s.doc.blocks[1].id, 1);
    expect(await page.locator('#editable > h2 + div.kov-block-paragraph').count()).toBe(1);
  });

  test('Backspace at a block start merges it into the block before', async () => {
    await load(page, documentOf(block('a', 'paragraph', 'ab'), block('t', 'todo-item', 'cd')), caret('t', 0));
    await page.keyboard.press('Backspace');
    const s = await state(page);
    expect(texts(s)).toEqual(['abcd']);
    expectCaret(s, 'a', 2);
  });

  test('Backspace over a selection across three blocks leaves one block', async () => {
    await load(page, documentOf(block('a', 'paragraph', 'hello'), block('b', 'paragraph', 'middle'), block('c', 'paragraph', 'world')));
    await clickAt(page, 'a', 2);
    await clickAt(page, 'c', 3, ['Shift']);
    let s = await state(page);
    expectRange(s, ['a', 2], ['c', 3]);
    await page.keyboard.press('Backspace');
    s = await state(page);
    expect(texts(s)).toEqual(['held']);
    expectCaret(s, 'a', 2);
    await page.keyboard.press('Control+z');
    s = await state(page);
    expect(texts(s)).toEqual(['hello', 'middle', 'world']);
    expectRange(s, ['a', 2], ['c', 3]);
  });
});

describe('shortcuts', () => {
  test.each([
    ['Control+b', 'bold'],
    ['Control+i', 'italic'],
    ['Control+u', 'underline'],
    ['Control+e', 'code'],
    ['Control+Shift+B', 'bold'],
    ['Meta+i', 'italic'],
  ])('%s toggles %s on the selection and back', async (key, mark) => {
    await load(page, documentOf(block('p', 'paragraph', 'one two')), caret('p', 7));
    for (let i = 0; i < 3; i++) await page.keyboard.press('Shift+ArrowLeft');
    let s = await state(page);
    expectRange(s, ['p', 7], ['p', 4]);
    await page.keyboard.press(key);
    s = await state(page);
    expect(marksOf(s)).toEqual([['one ', ''], ['two', mark]]);
    expectRange(s, ['p', 7], ['p', 4]);
    await page.keyboard.press(key);
    s = await state(page);
    expect(marksOf(s)).toEqual([['one two', '']]);
  });

  test('Ctrl+B at a caret makes the next typed text bold', async () => {
    await load(page, documentOf(block('p', 'paragraph', 'ab')), caret('p', 2));
    await page.keyboard.press('Control+b');
    await page.keyboard.type('cd');
    const s = await state(page);
    expect(marksOf(s)).toEqual([['ab', ''], ['cd', 'bold']]);
    expectCaret(s, 'p', 4);
  });

  test('Ctrl+Z undoes and Ctrl+Shift+Z redoes, caret included', async () => {
    await load(page, documentOf(block('p', 'paragraph', '')));
    await page.keyboard.type('x y');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    let s = await state(page);
    expect(texts(s)).toEqual(['']);
    expectCaret(s, 'p', 0);
    await page.keyboard.press('Control+Shift+z');
    s = await state(page);
    expect(texts(s)).toEqual(['x ']);
    expectCaret(s, 'p', 2);
  });

  test('Ctrl+A selects the whole document and typing replaces it', async () => {
    await load(page, documentOf(block('a', 'heading', 'Head', { level: 1 }), block('b', 'paragraph', 'body')), caret('b', 1));
    await page.keyboard.press('Control+a');
    let s = await state(page);
    expectRange(s, ['a', 0], ['b', 4]);
    await page.keyboard.type('new');
    s = await state(page);
    expect(texts(s)).toEqual(['new']);
    expectCaret(s, 'a', 3);
  });

  test('Ctrl+. folds the block; a click on the folded line unfolds it', async () => {
    await load(page, documentOf(block('a', 'paragraph', 'Some folded text'), block('b', 'paragraph', 'after')), caret('a', 3));
    await page.keyboard.press('Control+.');
    let s = await state(page);
    expect(s.doc.blocks[0].attrs).toMatchObject({ collapsed: true, summary: 'Some folded text' });
    // The folded line is not editable, so the page puts the caret at the next editable place.
    expectCaret(s, 'b', 0);
    const folded = page.locator('[data-block-id="a"]');
    expect(await folded.getAttribute('class')).toContain('kov-block-collapsed');
    expect(await folded.getAttribute('contenteditable')).toBe('false');
    expect(await folded.textContent()).toBe('▸Some folded text');
    await folded.click();
    s = await state(page);
    expect(s.doc.blocks[0].attrs.collapsed).toBeUndefined();
    expect(await page.locator('[data-block-id="a"]').textContent()).toBe('Some folded text');
    expectCaret(s, 'a', 0);
  });

  test('ArrowDown at the end of a code block adds a paragraph below; in its middle it moves as usual', async () => {
    await load(page, documentOf(block('c', 'code', 'let x'), block('p', 'paragraph', 'next')), caret('c', 2));
    await page.keyboard.press('ArrowDown');
    let s = await state(page);
    expect(texts(s)).toEqual(['let x', 'next']);
    await load(page, documentOf(block('c', 'code', 'let x'), block('p', 'paragraph', 'next')), caret('c', 5));
    await page.keyboard.press('ArrowDown');
    s = await state(page);
    expect(s.doc.blocks.map((b) => [b.type, b.content[0].text])).toEqual([['code', 'let x'], ['paragraph', ''], ['paragraph', 'next']]);
    expectCaret(s, s.doc.blocks[1].id, 0);
  });
});

describe('checklists', () => {
  test('"[] " at a paragraph start makes a checklist item; its box toggles it', async () => {
    await load(page, documentOf(block('p', 'paragraph', '')));
    await page.keyboard.type('[] Buy milk');
    let s = await state(page);
    expect(s.doc.blocks[0]).toMatchObject({ type: 'todo-item', attrs: { checked: false } });
    expect(texts(s)).toEqual(['Buy milk']);
    expectCaret(s, 'p', 8);
    await page.locator('.kov-todo-checkbox').click();
    s = await state(page);
    expect(s.doc.blocks[0].attrs.checked).toBe(true);
    expect(await page.locator('.kov-todo-checkbox').getAttribute('aria-pressed')).toBe('true');
    expect(await page.locator('.kov-todo-content').getAttribute('class')).toBe('kov-todo-content kov-todo-checked');
    await page.keyboard.type('!');
    s = await state(page);
    expect(texts(s)).toEqual(['Buy milk!']);
    expectCaret(s, 'p', 9);
  });
});

describe('clipboard', () => {
  test('pasting three lines gives three paragraphs, joined to the text around the caret', async () => {
    await load(page, documentOf(block('p', 'paragraph', 'ab')), caret('p', 1));
    await page.evaluate(() => navigator.clipboard.writeText('one\ntwo\nthree'));
    await page.keyboard.press('Control+v');
    const s = await state(page);
    expect(texts(s)).toEqual(['aone', 'two', 'threeb']);
    expectCaret(s, s.doc.blocks[2].id, 5);
  });

  test('cut copies the selection and removes it from the document', async () => {
    await load(page, documentOf(block('p', 'paragraph', 'keep cut')), caret('p', 8));
    for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+ArrowLeft');
    await page.keyboard.press('Control+x');
    const s = await state(page);
    expect(texts(s)).toEqual(['keep']);
    expectCaret(s, 'p', 4);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(' cut');
  });
});

describe('deletions the page measures', () => {
  test.each([
    ['Control+Backspace', 'one two three', 13, 'one two ', 8],
    ['Control+Delete', 'one two three', 4, 'one  three', 4],
  ])('%s removes a word', async (key, text, at, expected, caretAfter) => {
    await load(page, documentOf(block('p', 'paragraph', text)), caret('p', at));
    await page.keyboard.press(key);
    const s = await state(page);
    expect(texts(s)).toEqual([expected]);
    expectCaret(s, 'p', caretAfter);
  });
});

describe('input types the page would otherwise apply itself', () => {
  // Drops and replacements come from the page with a target range; they are sent here as such events.
  async function send(inputType: string, text: string, from: number, to: number) {
    return page.evaluate(
      ([type, data, start, end]) => {
        const node = document.querySelector('[data-block-id="p"]')!.firstChild!;
        const dataTransfer = new DataTransfer();
        dataTransfer.setData('text/plain', data as string);
        const event = new InputEvent('beforeinput', {
          inputType: type as string,
          data: type === 'insertReplacementText' ? (data as string) : null,
          dataTransfer: type === 'insertFromDrop' ? dataTransfer : null,
          targetRanges: [new StaticRange({ startContainer: node, startOffset: start as number, endContainer: node, endOffset: end as number })],
          bubbles: true,
          cancelable: true,
        });
        document.getElementById('editable')!.dispatchEvent(event);
        return event.defaultPrevented;
      },
      [inputType, text, from, to] as const,
    );
  }

  test.each([
    ['a drop of plain text is inserted at the drop point', 'insertFromDrop', 'new ', 4, 4, 'one new two', 8],
    ['a replacement replaces its target range', 'insertReplacementText', 'three', 4, 7, 'one three', 9],
    ['any other type is cancelled', 'insertOrderedList', '', 0, 0, 'one two', 7],
    ['a deletion with an empty target removes nothing', 'deleteContent', '', 7, 7, 'one two', 7],
  ])('%s', async (_name, inputType, text, from, to, expected, caretAfter) => {
    await load(page, documentOf(block('p', 'paragraph', 'one two')), caret('p', 7));
    expect(await send(inputType, text, from, to)).toBe(true);
    const s = await state(page);
    expect(texts(s)).toEqual([expected]);
    expect(await page.locator('[data-block-id="p"]').textContent()).toBe(expected);
    expectCaret(s, 'p', caretAfter);
  });
});

describe('composition', () => {
  let cdp: CDPSession;
  beforeAll(async () => {
    cdp = await page.context().newCDPSession(page);
  });

  async function compose(steps: string[], commit: string) {
    for (const text of steps) await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    await cdp.send('Input.insertText', { text: commit });
  }

  test('one composition per syllable, as Korean input methods do, gives each syllable once', async () => {
    await load(page, documentOf(block('p', 'paragraph', 'x')), caret('p', 1));
    await compose(['ㅎ', '하', '한'], '한');
    await compose(['ㄱ', '그', '글'], '글');
    const s = await state(page);
    expect(texts(s)).toEqual(['x한글']);
    expect(await page.locator('[data-block-id="p"]').textContent()).toBe('x한글');
    expectCaret(s, 'p', 3);
    expect(s.doc.blocks[0].content).toHaveLength(1);
  });

  test('a composition that replaces its text before committing inserts only the result', async () => {
    await load(page, documentOf(block('p', 'paragraph', 'ab')), caret('p', 1));
    await compose(['か', 'かな'], '仮名');
    await page.keyboard.type('!');
    const s = await state(page);
    expect(texts(s)).toEqual(['a仮名!b']);
    expectCaret(s, 'p', 4);
  });
});
