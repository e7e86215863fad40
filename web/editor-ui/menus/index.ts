export { useContextMenuState, type ContextMenuOpenState, type ContextMenuState } from './useContextMenuState';
export { EditorContextMenu, type EditorContextMenuProps } from './EditorContextMenu';
export { FormatMenuButton, type FormatMenuButtonProps } from './FormatMenuButton';
export { StyleSheetPanel, type StyleSheetPanelProps } from './StyleSheetPanel';
export { CalloutPicker, type CalloutPickerAppearance, type CalloutPickerProps } from './CalloutPicker';
export { MarkerButton, type MarkerButtonProps } from './MarkerButton';
export type { ContextMenuItem } from './types';
export {
  inlineMarkList,
  blockTypeList,
  highlightPalette,
  markShortcutHints,
  russianMarkOptions,
  russianMarkLabels,
  paragraphOptions,
  blockOptions,
  listOptions,
  applyBlockOption,
  calloutOptions,
  russianBlockTypeOptions,
  calloutVariantInfo,
  russianCalloutLabels,
  russianCalloutDescriptions,
  optionMatches,
  sheetChoice,
  type BlockTypeOption,
  type CalloutVariant,
  type CalloutVariantInfo,
  type HighlightPaletteEntry,
} from './options';
export { clampMenuPosition, placePopover, type PopoverPlacement, type PopoverPosition, type ViewportSize } from './placement';
