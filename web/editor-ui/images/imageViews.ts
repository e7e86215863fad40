import { attachmentIdOf, type AttachmentWidth } from '../../api';
import { deleteBlock, setBlockAttributes, TransactionBuilder, type Editor } from '../../core';
import { uploadScheme, type ImageUploads } from './imageUploads';

/** What the image views need of the page. */
export interface ImageViewOptions {
  readonly editor: Editor;
  readonly uploads: ImageUploads;
  /** An object URL of an attachment's picture (`width` null: the file itself). */
  readonly pictureUrl: (id: string, width: AttachmentWidth | null) => Promise<string>;
  /** The copy drawn at the text width: 640 on a phone, else 1280. */
  readonly width: () => AttachmentWidth;
}

const DECORATED = 'data-kov-image-ready';
/** Pictures start loading this far below (and above) the visible part of the page. */
const LOAD_MARGIN = '800px 0px';

/** The nearest ancestor that scrolls the element, whose edges the pictures' loading margin is measured from. */
function scrollParentOf(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

function blockIdOf(node: Element): string | null {
  return node.closest('[data-block-id]')?.getAttribute('data-block-id') ?? null;
}

/** The full-size picture over the page; Escape, a click or the close button ends it. */
export function openImageViewer(url: string, alt: string): () => void {
  const overlay = document.createElement('div');
  overlay.className = 'kov-image-viewer';
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  overlay.setAttribute('aria-label', alt === '' ? 'Изображение' : alt);
  const image = document.createElement('img');
  image.src = url;
  image.alt = alt;
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'kov-image-viewer-close';
  close.setAttribute('aria-label', 'Закрыть');
  close.textContent = '×';
  overlay.append(image, close);
  const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const end = () => {
    document.removeEventListener('keydown', onKey, true);
    overlay.remove();
    previous?.focus({ preventScroll: true });
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    end();
  };
  overlay.addEventListener('click', end);
  document.addEventListener('keydown', onKey, true);
  document.body.appendChild(overlay);
  close.focus({ preventScroll: true });
  return end;
}

/**
 * Brings the image blocks drawn in the editable element to life: each picture
 * is fetched (as an object URL through the signed-in client) once it comes
 * near the view, a click opens it full size, its description can be edited
 * and the block removed; a block whose picture is still uploading shows its
 * progress, or why it failed with "Повторить". The engine redraws a block's
 * element whenever the block changes; the views follow by watching the element.
 */
export function attachImageViews(element: HTMLElement, options: ImageViewOptions): () => void {
  const { editor, uploads } = options;
  const show = (image: HTMLImageElement) => {
    const id = attachmentIdOf(image.getAttribute('data-kov-src'));
    if (id === null) return;
    options.pictureUrl(id, options.width()).then(
      (url) => {
        if (image.isConnected) image.src = url;
      },
      () => image.closest('figure')?.classList.add('kov-image-missing'),
    );
  };
  // Without an intersection observer (a page of tests), every picture loads at once.
  const loading =
    typeof IntersectionObserver === 'undefined'
      ? { observe: show, unobserve: () => {}, disconnect: () => {} }
      : new IntersectionObserver(
          (entries) => {
            for (const entry of entries) {
              if (!entry.isIntersecting) continue;
              const image = entry.target as HTMLImageElement;
              loading.unobserve(image);
              show(image);
            }
          },
          { root: scrollParentOf(element), rootMargin: LOAD_MARGIN },
        );

  const change = (blockId: string, build: (builder: TransactionBuilder) => void) => {
    if (!editor.doc.blocks.some((block) => block.id === blockId)) return;
    const builder = new TransactionBuilder(editor.selection);
    build(builder);
    editor.applyTransaction(builder.build());
  };

  const uploadStatus = (figure: HTMLElement, src: string) => {
    figure.querySelector('.kov-image-upload')?.remove();
    const state = uploads.stateOf(src);
    const box = document.createElement('div');
    box.className = 'kov-image-upload';
    box.setAttribute('role', 'status');
    if (state === null) {
      box.textContent = 'Загрузка прервана: изображение не было сохранено.';
    } else if (state.status === 'uploading') {
      const bar = document.createElement('progress');
      bar.max = 1;
      bar.value = state.progress;
      bar.setAttribute('aria-label', 'Загрузка изображения');
      const label = document.createElement('span');
      label.textContent = `Загрузка… ${Math.round(state.progress * 100)}%`;
      box.append(bar, label);
    } else {
      box.classList.add('kov-image-upload-failed');
      const message = document.createElement('span');
      message.textContent = state.message;
      const retry = document.createElement('button');
      retry.type = 'button';
      retry.className = 'kov-image-retry';
      retry.textContent = 'Повторить';
      retry.addEventListener('click', () => uploads.retry(src));
      box.append(message, retry);
    }
    figure.appendChild(box);
  };

  const decorate = (image: HTMLImageElement) => {
    image.setAttribute(DECORATED, '');
    const figure = image.closest('figure');
    const blockId = blockIdOf(image);
    if (figure === null || blockId === null) return;
    const src = image.getAttribute('data-kov-src') ?? '';

    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'kov-image-remove';
    remove.setAttribute('aria-label', 'Удалить изображение');
    remove.title = 'Удалить изображение';
    remove.textContent = '×';
    remove.addEventListener('click', () => change(blockId, (builder) => builder.addStep(deleteBlock(blockId))));
    (figure.querySelector('.kov-image-frame') ?? figure).appendChild(remove);

    if (src.startsWith(uploadScheme)) {
      figure.classList.add('kov-image-uploading');
      uploadStatus(figure, src);
      return;
    }

    const alt = document.createElement('input');
    alt.type = 'text';
    alt.className = 'kov-image-alt';
    alt.placeholder = 'Описание изображения';
    alt.setAttribute('aria-label', 'Описание изображения');
    alt.value = image.alt;
    const commit = () => {
      if (alt.value !== image.alt) change(blockId, (builder) => builder.addStep(setBlockAttributes(blockId, { alt: alt.value })));
    };
    alt.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Enter') {
        event.preventDefault();
        alt.blur();
      }
    });
    alt.addEventListener('blur', commit);
    // Typing in the description is not typing in the note.
    for (const type of ['beforeinput', 'input', 'paste', 'keyup'] as const) alt.addEventListener(type, (event) => event.stopPropagation());
    figure.appendChild(alt);

    image.addEventListener('click', () => {
      const id = attachmentIdOf(src);
      if (id === null) return;
      void options.pictureUrl(id, null).then((url) => openImageViewer(url, image.alt));
    });
    loading.observe(image);
  };

  const scan = () => {
    for (const image of element.querySelectorAll<HTMLImageElement>(`img.kov-image:not([${DECORATED}])`)) decorate(image);
  };
  const refreshUploads = () => {
    for (const figure of element.querySelectorAll<HTMLElement>('figure.kov-image-uploading')) {
      const src = figure.querySelector('img')?.getAttribute('data-kov-src') ?? '';
      uploadStatus(figure, src);
    }
  };

  const watcher = new MutationObserver(scan);
  watcher.observe(element, { childList: true, subtree: true });
  const unsubscribe = uploads.subscribe(refreshUploads);
  scan();
  return () => {
    watcher.disconnect();
    loading.disconnect();
    unsubscribe();
  };
}
