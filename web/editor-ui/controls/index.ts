export { Button, type ButtonProps, type ButtonSize, type ButtonVariant } from './Button';
export { ToolbarGroup, type ToolbarGroupProps } from './ToolbarGroup';
export { MarkIcon, type MarkIconProps } from './MarkIcon';
export { BlockTypeIcon, type BlockTypeIconProps } from './BlockTypeIcon';
