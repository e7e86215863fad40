import { calloutVariants, normalizeCalloutVariant, type Attrs } from '../../core';

/** A choice of block type: the type and the attributes it sets (`key` in the Russian tables). */
export interface BlockTypeOption {
  readonly key?: string;
  readonly type: string;
  readonly label: string;
  readonly attrs?: Readonly<Attrs>;
}

/** The marks of the editor context menu, in order. */
export const inlineMarkList: readonly string[] = ['bold', 'italic', 'underline', 'strikethrough'];

/** The block types of the editor context menu, in order. */
export const blockTypeList: readonly BlockTypeOption[] = [
  { type: 'paragraph', label: 'Text' },
  { type: 'heading', label: 'Heading 1', attrs: { level: 1 } },
  { type: 'heading', label: 'Heading 2', attrs: { level: 2 } },
  { type: 'heading', label: 'Heading 3', attrs: { level: 3 } },
  { type: 'todo-item', label: 'Checklist', attrs: { checked: false, indent: 0 } },
  { key: 'bullet', type: 'list-item', label: 'Маркированный список', attrs: { listType: 'bullet' } },
  { key: 'ordered', type: 'list-item', label: 'Нумерованный список', attrs: { listType: 'ordered' } },
  { key: 'divider', type: 'horizontal-rule', label: 'Разделитель' },
];

/** The marks of the Russian format menu and style sheet with their titles. */
export const russianMarkOptions: readonly { readonly mark: string; readonly title: string }[] = [
  { mark: 'bold', title: 'Жирный' },
  { mark: 'italic', title: 'Курсив' },
  { mark: 'underline', title: 'Подчеркнутый' },
  { mark: 'strikethrough', title: 'Зачеркнутый' },
  { mark: 'code', title: 'Код в строке' },
];

/** Mark type → Russian title, as EditorContextMenu's `markLabels`. */
export const russianMarkLabels: Readonly<Record<string, string>> = Object.fromEntries(
  russianMarkOptions.map(({ mark, title }) => [mark, title]),
);

export const paragraphOptions: readonly BlockTypeOption[] = [
  { key: 'paragraph', label: 'Обычный', type: 'paragraph' },
  { key: 'h1', label: 'H1', type: 'heading', attrs: { level: 1 } },
  { key: 'h2', label: 'H2', type: 'heading', attrs: { level: 2 } },
  { key: 'h3', label: 'H3', type: 'heading', attrs: { level: 3 } },
];

export const blockOptions: readonly BlockTypeOption[] = [
  { key: 'quote', label: 'Цитата', type: 'blockquote' },
  { key: 'code', label: 'Блок кода', type: 'code', attrs: { language: 'plain' } },
  { key: 'todo', label: 'Чек', type: 'todo-item', attrs: { checked: false } },
];

/** Lists and the divider; choosing the divider puts one after the block rather than changing it. */
export const listOptions: readonly BlockTypeOption[] = [
  { key: 'bullet', label: 'Маркированный список', type: 'list-item', attrs: { listType: 'bullet' } },
  { key: 'ordered', label: 'Нумерованный список', type: 'list-item', attrs: { listType: 'ordered' } },
  { key: 'divider', label: 'Разделитель', type: 'horizontal-rule' },
];

/** Applies a chosen option to the caret's block: the divider is inserted, any other option sets the block's type. */
export function applyBlockOption(
  state: { dispatch(command: { type: string; params: Record<string, unknown>; source: string }): boolean; setBlockType(type: string, attrs?: Attrs): boolean },
  type: string,
  attrs: Attrs = {},
): void {
  if (type === 'horizontal-rule') state.dispatch({ type: 'insertDivider', params: {}, source: 'user' });
  else state.setBlockType(type, attrs);
}

export type CalloutVariant = (typeof calloutVariants)[number];

/** What each callout variant looks like and is called. */
export interface CalloutVariantInfo {
  readonly variant: CalloutVariant;
  readonly mark: string;
  readonly color: string;
  readonly label: string;
  readonly description: string;
  readonly russianLabel: string;
  readonly russianDescription: string;
  /** Text, background and chip border of the variant's active row in the context menu. */
  readonly active: { readonly text: string; readonly background: string; readonly border: string };
}

export const calloutVariantInfo: Readonly<Record<CalloutVariant, CalloutVariantInfo>> = {
  info: {
    variant: 'info',
    mark: 'i',
    color: '#325b6f',
    label: 'Info',
    description: 'Context and useful detail',
    russianLabel: 'Инфо',
    russianDescription: 'Контекст или полезная деталь',
    active: { text: '#325b6f', background: 'rgba(50, 91, 111, 0.10)', border: 'rgba(50, 91, 111, 0.26)' },
  },
  warning: {
    variant: 'warning',
    mark: '!',
    color: '#a76f2a',
    label: 'Warning',
    description: 'Risk or important caveat',
    russianLabel: 'Важно',
    russianDescription: 'Риск или важная оговорка',
    active: { text: '#a76f2a', background: 'rgba(214, 169, 79, 0.16)', border: 'rgba(167, 111, 42, 0.30)' },
  },
  error: {
    variant: 'error',
    mark: 'x',
    color: '#b65a6b',
    label: 'Error',
    description: 'Problem or blocker',
    russianLabel: 'Ошибка',
    russianDescription: 'Проблема или блокер',
    active: { text: '#b65a6b', background: 'rgba(182, 90, 107, 0.13)', border: 'rgba(182, 90, 107, 0.30)' },
  },
  tip: {
    variant: 'tip',
    mark: '+',
    color: '#2f8f83',
    label: 'Tip',
    description: 'Suggestion or next move',
    russianLabel: 'Совет',
    russianDescription: 'Идея или следующий шаг',
    active: { text: '#2f8f83', background: 'rgba(47, 143, 131, 0.12)', border: 'rgba(47, 143, 131, 0.28)' },
  },
  note: {
    variant: 'note',
    mark: '*',
    color: '#6f58b9',
    label: 'Note',
    description: 'Aside or personal note',
    russianLabel: 'Заметка',
    russianDescription: 'Отступление или пометка',
    active: { text: '#6f58b9', background: 'rgba(111, 88, 185, 0.11)', border: 'rgba(111, 88, 185, 0.30)' },
  },
};

/** The variant info of any stored value; unknown variants are "info". */
export function calloutInfoOf(variant: unknown): CalloutVariantInfo {
  return calloutVariantInfo[normalizeCalloutVariant(variant) as CalloutVariant];
}

export const russianCalloutLabels: Readonly<Record<string, string>> = Object.fromEntries(
  calloutVariants.map((v) => [v, calloutVariantInfo[v].russianLabel]),
);

export const russianCalloutDescriptions: Readonly<Record<string, string>> = Object.fromEntries(
  calloutVariants.map((v) => [v, calloutVariantInfo[v].russianDescription]),
);

export const calloutOptions: readonly BlockTypeOption[] = calloutVariants.map((variant) => ({
  key: `callout-${variant}`,
  label: calloutVariantInfo[variant].russianLabel,
  type: 'callout',
  attrs: { variant },
}));

/** All Russian options: paragraph options, block options, lists and the divider, callout options. */
export const russianBlockTypeOptions: readonly BlockTypeOption[] = [...paragraphOptions, ...blockOptions, ...listOptions, ...calloutOptions];

/** An entry of the highlighter's palette; the eraser is not a colour. */
export interface HighlightPaletteEntry {
  readonly name: string;
  readonly label: string;
  readonly swatch: string;
  readonly eraser?: boolean;
}

export const highlightPalette: readonly HighlightPaletteEntry[] = [
  { name: 'yellow', label: 'Yellow', swatch: '#ffeb3b' },
  { name: 'green', label: 'Green', swatch: '#4caf50' },
  { name: 'blue', label: 'Blue', swatch: '#2196f3' },
  { name: 'pink', label: 'Pink', swatch: '#e91e63' },
  { name: 'orange', label: 'Orange', swatch: '#ff9800' },
  { name: 'eraser', label: 'Ластик', swatch: 'transparent', eraser: true },
];

/** The shortcut hints shown beside the marks. */
export const markShortcutHints: Readonly<Record<string, string>> = {
  bold: '⌘B',
  italic: '⌘I',
  underline: '⌘U',
  strikethrough: '⌘⇧S',
  code: '⌘E',
};

/** The mark's own label: its name with the first letter upper-case. */
export function markDisplayName(mark: string): string {
  return mark.charAt(0).toUpperCase() + mark.slice(1);
}

/**
 * Whether the option describes the block: same type, and every attribute the
 * option names equal to the block's; an option without attributes matches on the type.
 */
export function optionMatches(option: BlockTypeOption, blockType: string | null, blockAttrs: Readonly<Attrs> | null): boolean {
  if (blockType !== option.type) return false;
  return Object.entries(option.attrs ?? {}).every(([name, value]) => blockAttrs?.[name] === value);
}

/**
 * What the style sheet sets for a chosen option: choosing the option that
 * already describes the block (other than the plain paragraph) turns it back
 * into a paragraph; anything else sets the option.
 */
export function sheetChoice(option: BlockTypeOption, matches: boolean): { type: string; attrs: Attrs } {
  if (matches && option.type !== 'paragraph') return { type: 'paragraph', attrs: {} };
  return { type: option.type, attrs: { ...option.attrs } };
}
