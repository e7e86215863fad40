import { useLayoutEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { cx } from '../../ui';
import { useEditorState, useEditorTexts } from '../context';
import { BlockTypeIcon, MarkIcon } from '../controls';
import { menuKeyHandler, useMenuFocus } from './menuKeyboard';
import { MenuRow } from './MenuRow';
import {
  applyBlockOption,
  blockTypeList,
  calloutInfoOf,
  inlineMarkList,
  markDisplayName,
  markShortcutHints,
  optionMatches,
  type BlockTypeOption,
} from './options';
import { clampMenuPosition, currentViewport } from './placement';
import { platformShortcut } from './shortcutHints';
import type { ContextMenuItem } from './types';
import type { ContextMenuState } from './useContextMenuState';

export interface EditorContextMenuProps {
  readonly contextMenu: ContextMenuState;
  readonly marks?: readonly string[];
  readonly markLabels?: Readonly<Record<string, string>>;
  readonly blockTypes?: readonly BlockTypeOption[];
  readonly items?: readonly ContextMenuItem[];
  readonly className?: string;
  readonly formattingLabel?: string;
  readonly blockTypeLabel?: string;
  readonly onMenuPointerEnter?: () => void;
  readonly onMenuPointerLeave?: () => void;
}

/**
 * The editor's context menu: custom rows, mark rows and block-type rows, on
 * the page body at the menu state's position and kept 8 px inside the window.
 * Arrow keys, Home and End move between its rows, Enter chooses; closing it
 * from the keyboard gives the focus back to the text. Renders nothing while the
 * state is closed.
 */
export function EditorContextMenu(props: EditorContextMenuProps) {
  const { state } = props.contextMenu;
  if (!state.open || !state.position || typeof document === 'undefined') return null;
  return createPortal(<OpenContextMenu {...props} position={state.position} />, document.body);
}

function OpenContextMenu({
  contextMenu,
  position,
  marks = inlineMarkList,
  markLabels,
  blockTypes = blockTypeList,
  items = [],
  className,
  formattingLabel,
  blockTypeLabel,
  onMenuPointerEnter,
  onMenuPointerLeave,
}: EditorContextMenuProps & { readonly position: { readonly x: number; readonly y: number } }) {
  const editorState = useEditorState();
  const texts = useEditorTexts();
  const formattingHeading = formattingLabel ?? texts.formatting;
  const blockTypeHeading = blockTypeLabel ?? texts.blockType;
  const { menuRef, dismiss } = contextMenu;
  useMenuFocus(menuRef, contextMenu.state.fromKeyboard === true, editorState);
  const [placed, setPlaced] = useState<{ from: typeof position; x: number; y: number } | null>(null);

  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return;
    // Layout sizes, not the painted box: the entry animation scales the menu.
    const size = { width: menu.offsetWidth, height: menu.offsetHeight };
    setPlaced({ from: position, ...clampMenuPosition(position.x, position.y, size, currentViewport()) });
  }, [position, menuRef]);

  const at = placed && placed.from === position ? placed : position;
  const { selection } = editorState;
  const acrossBlocks = !selection.isCollapsed && selection.anchor.blockId !== selection.head.blockId;
  const blockType = editorState.getBlockType();
  const blockAttrs = editorState.getBlockAttrs();
  const choose = (action: () => void) => {
    action();
    dismiss();
  };

  return (
    <div
      ref={menuRef}
      role="menu"
      className={cx('kov-floating-panel kov-context-menu', className)}
      style={{ left: at.x, top: at.y }}
      onPointerEnter={onMenuPointerEnter}
      onPointerLeave={onMenuPointerLeave}
      onContextMenu={(event) => event.preventDefault()}
      onKeyDown={menuKeyHandler(menuRef)}
    >
      {items.length > 0 ? (
        <div role="group">
          {items.map((item) => (
            <MenuRow
              key={item.id}
              label={item.label}
              icon={item.icon ?? '•'}
              hint={item.hint}
              disabled={item.disabled}
              destructive={item.destructive}
              onChoose={() => choose(() => item.onSelect())}
            />
          ))}
        </div>
      ) : null}
      {items.length > 0 && (marks.length > 0 || blockTypes.length > 0) ? <div className="kov-menu-divider" role="separator" /> : null}
      {marks.length > 0 ? (
        <div role="group" aria-label={formattingHeading}>
          <div className="kov-menu-heading" aria-hidden="true">
            {formattingHeading}
          </div>
          {marks.map((mark) => (
            <MenuRow
              key={mark}
              label={markLabels?.[mark] ?? texts.markLabels[mark] ?? markDisplayName(mark)}
              icon={<MarkIcon mark={mark} />}
              hint={markShortcutHints[mark] === undefined ? undefined : platformShortcut(markShortcutHints[mark])}
              disabled={acrossBlocks}
              active={!acrossBlocks && editorState.isMarkActive(mark)}
              onChoose={() => choose(() => editorState.toggleMark(mark))}
            />
          ))}
        </div>
      ) : null}
      {blockTypes.length > 0 ? (
        <div role="group" aria-label={blockTypeHeading}>
          <div className="kov-menu-heading" aria-hidden="true">
            {blockTypeHeading}
          </div>
          {blockTypes.map((option) => {
            const matches = optionMatches(option, blockType, blockAttrs);
            const tint = matches && option.type === 'callout' ? calloutInfoOf(option.attrs?.variant).active : undefined;
            return (
              <MenuRow
                key={option.key ?? `${option.type}:${option.label}`}
                label={texts.blockTypeLabels[option.label] ?? option.label}
                icon={<BlockTypeIcon type={option.type} attrs={option.attrs} />}
                checked={matches}
                active={matches}
                tint={tint}
                onChoose={() => choose(() => applyBlockOption(editorState, option.type, { ...option.attrs }))}
              />
            );
          })}
        </div>
      ) : null}
    </div>
  );
}
