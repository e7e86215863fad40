import { attachmentClient, attachmentTypes } from '../../api';
import type { Editor } from '../../core';
import { imageUploadsOf, type ImageUploads } from './imageUploads';

/** The uploads of an editor, sent through the page's signed-in attachment client. */
export function uploadsOf(editor: Editor): ImageUploads {
  return imageUploadsOf(editor, (file, name, onProgress) => attachmentClient().upload(file, name, onProgress));
}

/** The files a paste or drop carries, or none. */
export function filesOf(transfer: DataTransfer | null): File[] {
  if (transfer === null) return [];
  const files = Array.from(transfer.files);
  if (files.length > 0) return files;
  const fromItems: File[] = [];
  for (const item of Array.from(transfer.items ?? [])) {
    if (item.kind !== 'file') continue;
    const file = item.getAsFile();
    if (file !== null) fromItems.push(file);
  }
  return fromItems;
}

/**
 * Takes a paste or drop that carries files away from the editor's own text
 * handling: its pictures become image blocks. Returns false (and leaves the
 * event alone) when it carries no file.
 */
export function takeFiles(event: Event, transfer: DataTransfer | null, editor: Editor): boolean {
  const files = filesOf(transfer);
  if (files.length === 0) return false;
  event.preventDefault();
  event.stopPropagation();
  uploadsOf(editor).insertFiles(files);
  return true;
}

/** Opens the system's file picker for pictures; the chosen ones go into the note after the selection. */
export function pickImages(editor: Editor): void {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = attachmentTypes.join(',');
  input.multiple = true;
  input.hidden = true;
  input.setAttribute('data-kov-image-picker', '');
  input.addEventListener('change', () => {
    const files = Array.from(input.files ?? []);
    input.remove();
    if (files.length > 0) uploadsOf(editor).insertFiles(files);
  });
  input.addEventListener('cancel', () => input.remove());
  document.body.appendChild(input);
  input.click();
}
