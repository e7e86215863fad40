import { type MouseEvent } from 'react';
import { cx, ModalSheet } from '../../ui';
import { useEditorState } from '../context';
import { BlockTypeIcon, MarkIcon } from '../controls';
import { pickImages } from '../images';
import { CalloutPicker } from './CalloutPicker';
import { collapseActionOf, collapseLabel, toggleAnchorCollapse } from './collapseToggle';
import {
  applyBlockOption,
  blockOptions,
  calloutInfoOf,
  listOptions,
  optionMatches,
  paragraphOptions,
  russianCalloutDescriptions,
  russianCalloutLabels,
  russianMarkOptions,
  sheetChoice,
  type BlockTypeOption,
} from './options';

export interface StyleSheetPanelProps {
  readonly open: boolean;
  readonly onClose: () => void;
  readonly touchLayout?: boolean;
}

/** Keeps the editor's focus and selection when a control of the sheet is pressed with a mouse. */
const keepEditorFocus = (event: MouseEvent) => event.preventDefault();

/**
 * The sheet "Оформление": the current block's label, the five marks, the
 * paragraph and block options (choosing the one in force turns the block back
 * into a paragraph), "Изображение" (a file picker for pictures), the callout picker and the fold control. It stays open
 * after a choice; renders nothing while closed.
 */
export function StyleSheetPanel({ open, onClose, touchLayout = true }: StyleSheetPanelProps) {
  if (!open) return null;
  return (
    <ModalSheet
      touchLayout={touchLayout}
      onClose={onClose}
      touchDragToClose
      desktopAlign="bottom-until-sm"
      desktopMaxWidth="lg"
      touchPanelClassName="max-h-[58dvh]! min-h-0! rounded-t-[24px]!"
      desktopPanelClassName="max-h-[70dvh]!"
      ariaLabel="Оформление"
    >
      <StyleSheetContent onClose={onClose} />
    </ModalSheet>
  );
}

/** The label of the block in force: its callout variant, else the first option that describes it, else "Обычный". */
function currentLabel(type: string | null, attrs: Readonly<Record<string, unknown>> | null): string {
  if (type === 'callout') return `Блок: ${calloutInfoOf(attrs?.variant).russianLabel}`;
  const option = [...paragraphOptions, ...blockOptions, ...listOptions].find((o) => optionMatches(o, type, attrs));
  return option?.label ?? 'Обычный';
}

function StyleSheetContent({ onClose }: { readonly onClose: () => void }) {
  const state = useEditorState();
  const type = state.getBlockType();
  const attrs = state.getBlockAttrs();
  const collapseAction = collapseActionOf(state);

  const optionButton = (option: BlockTypeOption) => {
    const matches = optionMatches(option, type, attrs);
    const choose = () => {
      const { type: nextType, attrs: nextAttrs } = sheetChoice(option, matches);
      applyBlockOption(state, nextType, nextAttrs);
    };
    return (
      <button
        key={option.key}
        type="button"
        aria-pressed={matches}
        className={cx('kov-sheet-option kov-sheet-option-stacked', matches && 'kov-sheet-option-active')}
        onMouseDown={keepEditorFocus}
        onClick={choose}
      >
        <BlockTypeIcon type={option.type} attrs={option.attrs} />
        <span>{option.label}</span>
      </button>
    );
  };

  return (
    <div className="kov-style-sheet">
      <div className="kov-style-sheet-head">
        <div className="min-w-0">
          <h2 className="kov-style-sheet-title">Оформление</h2>
          <p className="kov-style-sheet-current">
            Сейчас: <span>{currentLabel(type, attrs)}</span>
          </p>
        </div>
        <button type="button" aria-label="Закрыть" title="Закрыть" className="kov-style-sheet-close" onMouseDown={keepEditorFocus} onClick={onClose}>
          ×
        </button>
      </div>

      <section className="kov-style-sheet-section">
        <h3 className="kov-style-sheet-heading">Начертание</h3>
        <div className="grid grid-cols-5 gap-2">
          {russianMarkOptions.map(({ mark, title }) => {
            const pressed = state.isMarkActive(mark);
            return (
              <button
                key={mark}
                type="button"
                aria-label={title}
                title={title}
                aria-pressed={pressed}
                className={cx('kov-sheet-option kov-sheet-mark', pressed && 'kov-sheet-option-active')}
                onMouseDown={keepEditorFocus}
                onClick={() => state.toggleMark(mark)}
              >
                <MarkIcon mark={mark} />
              </button>
            );
          })}
        </div>
      </section>

      <section className="kov-style-sheet-section">
        <h3 className="kov-style-sheet-heading">Абзац</h3>
        <div className="grid grid-cols-4 gap-2">{paragraphOptions.map(optionButton)}</div>
      </section>

      <section className="kov-style-sheet-section">
        <h3 className="kov-style-sheet-heading">Блок</h3>
        <div className="grid grid-cols-3 gap-2">{blockOptions.map(optionButton)}</div>
        <button type="button" className="kov-sheet-option kov-sheet-wide mt-2" onMouseDown={keepEditorFocus} onClick={() => pickImages(state.editor)}>
          <span aria-hidden="true">▣</span>
          <span>Изображение</span>
        </button>
      </section>

      <section className="kov-style-sheet-section">
        <h3 className="kov-style-sheet-heading">Списки</h3>
        <div className="grid grid-cols-3 gap-2">{listOptions.map(optionButton)}</div>
      </section>

      <section className="kov-style-sheet-section">
        <h3 className="kov-style-sheet-heading">Блок</h3>
        <CalloutPicker
          appearance="sheet"
          placement="above"
          triggerLabel="Блок"
          variantLabels={russianCalloutLabels}
          variantDescriptions={russianCalloutDescriptions}
        />
      </section>

      <section className="kov-style-sheet-section">
        <button
          type="button"
          disabled={collapseAction === 'none'}
          className="kov-sheet-option kov-sheet-wide"
          onMouseDown={keepEditorFocus}
          onClick={() => toggleAnchorCollapse(state)}
        >
          <span aria-hidden="true">{collapseAction === 'unfold' ? '▸' : '▾'}</span>
          <span>{collapseLabel(collapseAction)}</span>
        </button>
      </section>
    </div>
  );
}
