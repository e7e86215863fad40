import type { CSSProperties } from 'react';
import { cx, useKeyboardInset } from '../../ui';
import type { EditorMoodBinding } from './bindings';
import { EditorDockControls } from './EditorDockControls';

export interface TouchDockProps {
  readonly touchLayout: boolean;
  readonly moodBinding?: EditorMoodBinding;
  readonly onCreateNote?: () => void;
  readonly onOpenStyleSheet?: () => void;
}

/**
 * The floating dock across the bottom of the window: the editor's controls in
 * a pill of at most 520 px, lifted above the safe area and, on touch, above
 * the on-screen keyboard. Only the pill takes pointer events.
 */
export function TouchDock({ touchLayout, moodBinding, onCreateNote, onOpenStyleSheet }: TouchDockProps) {
  const inset = useKeyboardInset();
  const style = { '--kov-keyboard-inset': `${touchLayout ? inset : 0}px` } as CSSProperties;
  return (
    <div className={cx('kov-touch-dock', touchLayout && 'kov-touch-dock-touch')} style={style} data-touch-dock="">
      <EditorDockControls
        touchLayout={touchLayout}
        moodBinding={moodBinding}
        onCreateNote={onCreateNote}
        onOpenStyleSheet={onOpenStyleSheet}
        highlightPlacement="above"
        variant="floating"
        className="kov-touch-dock-pill"
      />
    </div>
  );
}
