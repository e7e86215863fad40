export { kovBlocksType, kovClipboardText, readKovBlocks, sliceOfRange, withNewIds } from './slice';
export { blocksFromPlainText } from './plainText';
export { blocksFromHtml } from './html';
export { pasteBlocks } from './pasteBlocks';
export { clipboardBlocks } from './clipboardBlocks';
