import { describe, expect, test } from 'vitest';
import type { Attachment } from '../../api';
import { createBlock, createDocument, collapsedSelection, deleteBlock, Editor, TransactionBuilder } from '../../core';
import { ImageUploads, uploadScheme } from './imageUploads';

const attachment = (n: number): Attachment => ({ id: `sha256-${String(n).repeat(64).slice(0, 64)}`, type: 'image/png', size: 10, width: 40 + n, height: 30, name: `${n}.png` });
const picture = (name: string, type = 'image/png') => new File([new Uint8Array([1, 2, 3])], name, { type });

/** An upload whose end the test decides. */
function controlledSend() {
  const calls: { name: string; resolve: (a: Attachment) => void; reject: (e: Error) => void; progress: (f: number) => void }[] = [];
  const send = (_file: Blob, name: string, progress: (f: number) => void) =>
    new Promise<Attachment>((resolve, reject) => calls.push({ name, resolve, reject, progress }));
  return { calls, send };
}

function editorWith(texts: string[], caretIn: number) {
  const blocks = texts.map((text) => createBlock('paragraph', text === '' ? [] : [{ text, marks: [] }]));
  const doc = createDocument(blocks);
  return new Editor({ doc, selection: collapsedSelection(blocks[caretIn].id, 0) });
}

const shape = (editor: Editor) => editor.doc.blocks.map((b) => (b.type === 'image' ? `image:${String(b.attrs.src).split(':')[0]}` : `p:${b.content.map((r) => r.text).join('')}`));

describe('where pictures go', () => {
  test.each([
    { name: 'after a block with text, with a paragraph for the caret below', texts: ['день', 'вечер'], caret: 0, files: 2, want: ['p:день', 'image:kov-upload', 'image:kov-upload', 'p:', 'p:вечер'], caretAt: 3 },
    { name: 'into an empty paragraph, which keeps the caret', texts: ['день', ''], caret: 1, files: 1, want: ['p:день', 'image:kov-upload', 'p:'], caretAt: 2 },
  ])('$name', ({ texts, caret, files, want, caretAt }) => {
    const editor = editorWith(texts, caret);
    const uploads = new ImageUploads(editor, controlledSend().send);
    expect(uploads.insertFiles(Array.from({ length: files }, (_, i) => picture(`${i}.png`)))).toBe(0);
    expect(shape(editor)).toEqual(want);
    expect(editor.selection.head.blockId).toBe(editor.doc.blocks[caretAt].id);
  });

  test('files that are not pictures are counted and left out', () => {
    const editor = editorWith(['день'], 0);
    const uploads = new ImageUploads(editor, controlledSend().send);
    expect(uploads.insertFiles([picture('a.pdf', 'application/pdf'), picture('b.svg', 'image/svg+xml')])).toBe(2);
    expect(shape(editor)).toEqual(['p:день']);
    expect(uploads.insertFiles([picture('a.pdf', 'application/pdf'), picture('c.webp', 'image/webp')])).toBe(1);
    expect(shape(editor)).toEqual(['p:день', 'image:kov-upload', 'p:']);
  });
});

describe('an upload', () => {
  test('ends in the attachment, its size and a step that undo does not revert', async () => {
    const editor = editorWith(['день'], 0);
    const { calls, send } = controlledSend();
    const uploads = new ImageUploads(editor, send);
    uploads.insertFiles([picture('море.png')]);
    const src = String(editor.doc.blocks[1].attrs.src);
    expect(calls.map((c) => c.name)).toEqual(['море.png']);
    calls[0].progress(0.5);
    expect(uploads.stateOf(src)).toEqual({ status: 'uploading', progress: 0.5 });
    calls[0].resolve(attachment(1));
    await Promise.resolve();
    await Promise.resolve();
    expect(editor.doc.blocks[1].attrs).toMatchObject({ src: `kov-attachment:${attachment(1).id}`, width: 41, height: 30 });
    expect(uploads.stateOf(src)).toBeNull();
    editor.undo();
    expect(shape(editor)).toEqual(['p:день']);
  });

  test('that fails keeps its block and its reason, and retry sends the file again', async () => {
    const editor = editorWith(['день'], 0);
    const { calls, send } = controlledSend();
    const uploads = new ImageUploads(editor, send);
    let heard = 0;
    uploads.subscribe(() => heard++);
    uploads.insertFiles([picture('лес.png')]);
    const src = String(editor.doc.blocks[1].attrs.src);
    calls[0].reject(new Error('Нет связи с сервером.'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(uploads.stateOf(src)).toEqual({ status: 'failed', message: 'Нет связи с сервером.' });
    expect(shape(editor)).toEqual(['p:день', 'image:kov-upload', 'p:']);
    uploads.retry(src);
    expect(calls).toHaveLength(2);
    calls[1].resolve(attachment(2));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(editor.doc.blocks[1].attrs.src).toBe(`kov-attachment:${attachment(2).id}`);
    expect(heard).toBeGreaterThan(2);
  });

  test('whose block was removed meanwhile changes nothing', async () => {
    const editor = editorWith(['день'], 0);
    const { calls, send } = controlledSend();
    const uploads = new ImageUploads(editor, send);
    uploads.insertFiles([picture('a.png')]);
    const blockId = editor.doc.blocks[1].id;
    editor.applyTransaction(new TransactionBuilder(editor.selection).addStep(deleteBlock(blockId)).build());
    const before = editor.doc;
    calls[0].resolve(attachment(3));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(editor.doc).toBe(before);
    expect(uploads.stateOf(uploadScheme + 'nothing')).toBeNull();
  });
});
