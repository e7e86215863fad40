import type { KeyboardEvent, PointerEvent } from 'react';
import { cx } from '../../ui';
import type { ResizeSide } from './workAreaWidth';

export interface WidthResizeHandleProps {
  readonly side: ResizeSide;
  readonly onPointerDown: (side: ResizeSide, event: PointerEvent<HTMLButtonElement>) => void;
  readonly onKeyDown: (side: ResizeSide, event: KeyboardEvent<HTMLButtonElement>) => void;
}

/** A 12 px strip at one edge of the work area that resizes it by drag or by the arrow keys; faint until hovered, focused or pressed. */
export function WidthResizeHandle({ side, onPointerDown, onKeyDown }: WidthResizeHandleProps) {
  return (
    <button
      type="button"
      aria-label="Изменить ширину редактора"
      title="Изменить ширину редактора"
      data-resize-side={side}
      className={cx('kov-width-handle', `kov-width-handle-${side}`)}
      onPointerDown={(event) => onPointerDown(side, event)}
      onKeyDown={(event) => onKeyDown(side, event)}
    >
      <span className="kov-width-handle-line" aria-hidden="true" />
    </button>
  );
}
