import { attachmentScheme, isAttachableFile, type Attachment } from '../../api';
import { blockLength, collapsedSelection, createBlock, generateId, insertBlock, setBlockAttributes, TransactionBuilder, type Editor } from '../../core';

/** The `src` of an image block whose picture is still on its way up. */
export const uploadScheme = 'kov-upload:';

/** Where one upload stands. */
export type UploadState =
  | { readonly status: 'uploading'; readonly progress: number }
  | { readonly status: 'failed'; readonly message: string };

/** What sends a picture to the server. */
export type UploadPicture = (file: Blob, name: string, onProgress: (fraction: number) => void) => Promise<Attachment>;

interface Upload {
  readonly file: File;
  readonly blockId: string;
  state: UploadState;
}

/** Why a file was not taken, in the user's words. */
export const notAPictureMessage = 'Можно вставить только изображение JPEG, PNG, WebP или GIF.';

/**
 * The pictures of one editor that are being uploaded. Each file becomes an
 * image block at once, whose `src` names the upload (`kov-upload:<id>`); the
 * block takes the attachment's `src`, size and name when the server has it. A
 * failed upload keeps its block and its file, and `retry` sends it again.
 * Views subscribe to hear progress.
 */
export class ImageUploads {
  private readonly uploads = new Map<string, Upload>();
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly editor: Editor,
    private readonly send: UploadPicture,
  ) {}

  /** The state of the upload an image block's `src` names, or null for none. */
  stateOf(src: string): UploadState | null {
    if (!src.startsWith(uploadScheme)) return null;
    return this.uploads.get(src.slice(uploadScheme.length))?.state ?? null;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * Puts an image block for each picture among the files where the selection
   * is, in order, and starts their uploads: before the selection's block when
   * that is an empty paragraph, else after it, followed by an empty paragraph
   * that takes the caret, so that the next picture or word goes below. Returns
   * how many files were not pictures.
   */
  insertFiles(files: readonly File[]): number {
    const pictures = files.filter(isAttachableFile);
    if (pictures.length === 0) return files.length;
    const doc = this.editor.doc;
    const at = doc.blocks.findIndex((block) => block.id === this.editor.selection.head.blockId);
    const current = at < 0 ? undefined : doc.blocks[at];
    const emptyParagraph = current?.type === 'paragraph' && blockLength(current) === 0;
    let index = at < 0 ? doc.blocks.length : emptyParagraph ? at : at + 1;
    const builder = new TransactionBuilder(this.editor.selection);
    const started: string[] = [];
    for (const file of pictures) {
      const id = generateId();
      const block = createBlock('image', [], { src: uploadScheme + id, alt: '' });
      builder.addStep(insertBlock(index++, block));
      this.uploads.set(id, { file, blockId: block.id, state: { status: 'uploading', progress: 0 } });
      started.push(id);
    }
    if (!emptyParagraph) {
      const next = createBlock('paragraph');
      builder.addStep(insertBlock(index, next));
      builder.setSelection(collapsedSelection(next.id, 0));
    }
    this.editor.applyTransaction(builder.build());
    for (const id of started) void this.run(id);
    this.announce();
    return files.length - pictures.length;
  }

  /** Sends a failed upload again. */
  retry(src: string): void {
    const id = src.slice(uploadScheme.length);
    const upload = this.uploads.get(id);
    if (!src.startsWith(uploadScheme) || upload === undefined || upload.state.status !== 'failed') return;
    void this.run(id);
  }

  private async run(id: string): Promise<void> {
    const upload = this.uploads.get(id)!;
    this.setState(upload, { status: 'uploading', progress: 0 });
    try {
      const attachment = await this.send(upload.file, upload.file.name, (progress) => this.setState(upload, { status: 'uploading', progress }));
      this.uploads.delete(id);
      this.settle(upload.blockId, uploadScheme + id, attachment);
      this.announce();
    } catch (error) {
      const message = error instanceof Error && error.message !== '' ? error.message : 'Не удалось загрузить изображение.';
      this.setState(upload, { status: 'failed', message });
    }
  }

  /** The block of a finished upload shows the attachment, unless it has gone or shows something else now. */
  private settle(blockId: string, uploadSrc: string, attachment: Attachment): void {
    const block = this.editor.doc.blocks.find((b) => b.id === blockId);
    if (block === undefined || block.attrs.src !== uploadSrc) return;
    const transaction = new TransactionBuilder(this.editor.selection)
      .addStep(setBlockAttributes(blockId, { src: attachmentScheme + attachment.id, width: attachment.width, height: attachment.height }))
      .setMeta('undoable', false)
      .build();
    this.editor.applyTransaction(transaction);
  }

  private setState(upload: Upload, state: UploadState): void {
    upload.state = state;
    this.announce();
  }

  private announce(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

const perEditor = new WeakMap<Editor, ImageUploads>();

/** The uploads of an editor, made on first use with `send`. */
export function imageUploadsOf(editor: Editor, send: UploadPicture): ImageUploads {
  let uploads = perEditor.get(editor);
  if (uploads === undefined) {
    uploads = new ImageUploads(editor, send);
    perEditor.set(editor, uploads);
  }
  return uploads;
}
