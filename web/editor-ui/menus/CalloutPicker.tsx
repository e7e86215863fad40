import { useId, useRef, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import { calloutVariants, findBlock, normalizeCalloutVariant, type EditorStateBinding } from '../../core';
import { cx } from '../../ui';
import { useBindingValue, useEditorTexts, useKovEditor } from '../context';
import { calloutVariantInfo, type CalloutVariant } from './options';
import type { PopoverPlacement } from './placement';
import { useAnchoredPopover } from './useAnchoredPopover';
import { useDismiss } from './useDismiss';

export type CalloutPickerAppearance = 'toolbar' | 'dock' | 'surface' | 'sheet';

export interface CalloutPickerProps {
  readonly className?: string;
  readonly triggerClassName?: string;
  readonly panelClassName?: string;
  readonly appearance?: CalloutPickerAppearance;
  readonly placement?: PopoverPlacement;
  readonly triggerLabel?: string;
  readonly variantLabels?: Readonly<Record<string, string>>;
  readonly variantDescriptions?: Readonly<Record<string, string>>;
  readonly showCurrentVariant?: boolean;
}

const ASSUMED_PANEL = { width: 236, height: 240 } as const;

/** The variant of the callout at the selection's anchor, or null when that block is no callout. */
function currentCalloutVariant(state: EditorStateBinding): CalloutVariant | null {
  const block = findBlock(state.doc, state.selection.anchor.blockId);
  return block?.type === 'callout' ? (normalizeCalloutVariant(block.attrs.variant) as CalloutVariant) : null;
}

/**
 * The callout chooser: a trigger that names the current callout and a menu of
 * the five variants placed beside it on the page body. Choosing the current
 * variant turns the block back into a paragraph; another variant makes it that callout.
 */
export function CalloutPicker({
  className,
  triggerClassName,
  panelClassName,
  appearance = 'toolbar',
  placement = 'below',
  triggerLabel: triggerLabelProp,
  variantLabels,
  variantDescriptions,
  showCurrentVariant = true,
}: CalloutPickerProps) {
  const { state } = useKovEditor();
  const current = useBindingValue(state, currentCalloutVariant);
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement | null>(null);
  const panelRef = useRef<HTMLDivElement | null>(null);
  const position = useAnchoredPopover(open, triggerRef, panelRef, placement, ASSUMED_PANEL);
  useDismiss(open, [triggerRef, panelRef], () => setOpen(false));
  const idPrefix = useId();

  const texts = useEditorTexts();
  const triggerLabel = triggerLabelProp ?? texts.callout;
  const labelOf = (variant: CalloutVariant) => variantLabels?.[variant] ?? texts.calloutLabels[variant] ?? calloutVariantInfo[variant].label;
  const text = current && showCurrentVariant ? `${triggerLabel}: ${labelOf(current)}` : triggerLabel;
  const mark = calloutVariantInfo[current ?? 'info'].mark;

  const choose = (variant: CalloutVariant) => {
    if (variant === current) state.setBlockType('paragraph', {});
    else state.setBlockType('callout', { variant });
    setOpen(false);
  };

  const panelStyle: CSSProperties = position
    ? { left: position.left, top: position.top }
    : { left: 0, top: 0, visibility: 'hidden' };

  return (
    <div className={cx('kov-callout-picker', className)}>
      <button
        ref={triggerRef}
        type="button"
        title={text}
        aria-pressed={current !== null}
        aria-haspopup="menu"
        aria-expanded={open}
        className={cx('kov-callout-trigger', `kov-callout-trigger-${appearance}`, current && 'kov-callout-trigger-active', triggerClassName)}
        onPointerDown={(event) => event.preventDefault()}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="kov-callout-trigger-mark" aria-hidden="true">
          {mark}
        </span>
        <span className="kov-callout-trigger-text">{text}</span>
      </button>
      {open && typeof document !== 'undefined'
        ? createPortal(
            <div ref={panelRef} role="menu" aria-label={triggerLabel} className={cx('kov-floating-panel kov-callout-panel', panelClassName)} style={panelStyle}>
              {calloutVariants.map((variant) => {
                const info = calloutVariantInfo[variant];
                const checked = variant === current;
                const label = labelOf(variant);
                const descriptionId = `${idPrefix}-${variant}`;
                return (
                  <div
                    key={variant}
                    role="menuitemradio"
                    aria-checked={checked}
                    aria-label={label}
                    aria-describedby={descriptionId}
                    tabIndex={-1}
                    className={cx('kov-callout-option', checked && 'kov-callout-option-current')}
                    onPointerDown={(event) => event.preventDefault()}
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => choose(variant)}
                  >
                    <span className="kov-callout-swatch" style={{ backgroundColor: info.color }} aria-hidden="true">
                      {info.mark}
                    </span>
                    <span className="kov-callout-option-text">
                      <span className="kov-callout-option-label">{label}</span>
                      <span id={descriptionId} className="kov-callout-option-description">
                        {variantDescriptions?.[variant] ?? texts.calloutDescriptions[variant] ?? info.description}
                      </span>
                    </span>
                    {checked ? <span className="kov-menu-check" aria-hidden="true">✓</span> : null}
                  </div>
                );
              })}
            </div>,
            document.body,
          )
        : null}
    </div>
  );
}
