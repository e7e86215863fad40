export { extractPlainText } from './extractPlainText';
export type { PlainTextOptions } from './extractPlainText';
