import type { Block } from '../model/types';

/** The class of the frame that holds an image block's picture. */
export const IMAGE_FRAME_CLASS = 'kov-image-frame';

function positiveNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null;
}

/**
 * The inside of an image block: a figure whose frame keeps the picture's
 * proportions (from the block's `width` and `height`, when it has them) before
 * any byte of it arrives, and an `img` that names its source in
 * `data-kov-src` only. Who shows the block decides how a source is fetched.
 */
export function renderImageBlock(block: Block): DocumentFragment {
  const fragment = document.createDocumentFragment();
  const figure = document.createElement('figure');
  figure.className = 'kov-image-figure';
  const frame = document.createElement('div');
  frame.className = IMAGE_FRAME_CLASS;
  const width = positiveNumber(block.attrs.width);
  const height = positiveNumber(block.attrs.height);
  const image = document.createElement('img');
  image.className = 'kov-image';
  image.draggable = false;
  image.decoding = 'async';
  image.alt = typeof block.attrs.alt === 'string' ? block.attrs.alt : '';
  image.setAttribute('data-kov-src', typeof block.attrs.src === 'string' ? block.attrs.src : '');
  if (width !== null && height !== null) {
    frame.style.aspectRatio = `${width} / ${height}`;
    frame.style.maxWidth = `${width}px`;
    image.width = width;
    image.height = height;
  }
  frame.appendChild(image);
  figure.appendChild(frame);
  fragment.appendChild(figure);
  return fragment;
}
