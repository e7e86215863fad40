import { useMemo, useRef, type MouseEvent } from 'react';
import { cx } from '../../ui';
import { useKovEditor, useBindingValue } from '../context';
import { pickImages } from '../images';
import { collapseActionOf, collapseLabel, toggleAnchorCollapse } from './collapseToggle';
import { EditorContextMenu } from './EditorContextMenu';
import { russianBlockTypeOptions, russianMarkLabels, russianMarkOptions } from './options';
import { useContextMenuState } from './useContextMenuState';
import { platformShortcut } from './shortcutHints';
import type { ContextMenuItem } from './types';

const RUSSIAN_MARKS = russianMarkOptions.map((option) => option.mark);

export interface FormatMenuButtonProps {
  readonly className?: string;
}

function FormatGlyph() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="M4 17 8.5 5h1L14 17M5.6 13h6.8M15 9h5M16.5 13H20M14 17h6" />
    </svg>
  );
}

/**
 * The button "Форматирование": opens the Russian editor menu under itself on
 * mouse down (or on a keyboard click), with the fold control and
 * "Изображение" (a file picker for pictures) on top.
 */
export function FormatMenuButton({ className }: FormatMenuButtonProps) {
  const contextMenu = useContextMenuState();
  const buttonRef = useRef<HTMLButtonElement | null>(null);
  const { state } = useKovEditor();
  const open = contextMenu.state.open;
  // Only an open menu shows the fold row, so a closed one follows no keystroke.
  const collapseAction = useBindingValue(state, (s) => (open ? collapseActionOf(s) : 'none'));
  const { show } = contextMenu;

  const items = useMemo<ContextMenuItem[]>(
    () => [
      {
        id: 'collapse',
        label: collapseLabel(collapseAction),
        icon: collapseAction === 'unfold' ? '▸' : '▾',
        hint: platformShortcut('⌘.'),
        disabled: collapseAction === 'none',
        onSelect: () => toggleAnchorCollapse(state),
      },
      { id: 'image', label: 'Изображение', icon: '▣', onSelect: () => pickImages(state.editor) },
    ],
    [collapseAction, state],
  );

  const openMenu = (fromKeyboard: boolean) => {
    const rect = buttonRef.current?.getBoundingClientRect();
    if (rect) show(rect.left, rect.bottom + 8, fromKeyboard);
  };
  const onMouseDown = (event: MouseEvent) => {
    event.preventDefault();
    openMenu(false);
  };
  const onClick = (event: MouseEvent) => {
    if (event.detail === 0) openMenu(true);
  };

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        aria-label="Форматирование"
        title="Форматирование"
        aria-haspopup="menu"
        aria-expanded={open}
        className={cx('kov-format-button', open && 'kov-format-button-open', className)}
        onMouseDown={onMouseDown}
        onClick={onClick}
      >
        <FormatGlyph />
      </button>
      <EditorContextMenu
        contextMenu={contextMenu}
        marks={RUSSIAN_MARKS}
        markLabels={russianMarkLabels}
        blockTypes={russianBlockTypeOptions}
        items={items}
        formattingLabel="Начертание"
        blockTypeLabel="Абзац и блок"
      />
    </>
  );
}
