import {
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';
import { cx } from './classNames';
import { SHEET_SNAP_MS, SheetDragTracker } from './sheetDrag';

/** The scrim behind a bottom sheet; other touch overlays reuse it. */
export const TOUCH_BACKDROP_STYLE: CSSProperties = Object.freeze({
  backgroundColor: 'rgba(67, 52, 34, 0.24)',
  backdropFilter: 'blur(6px)',
  WebkitBackdropFilter: 'blur(6px)',
});

/** The scrim behind a centred dialog. */
export const DESKTOP_BACKDROP_STYLE: CSSProperties = Object.freeze({
  backgroundColor: 'rgba(67, 52, 34, 0.2)',
  backdropFilter: 'blur(4px)',
  WebkitBackdropFilter: 'blur(4px)',
});

export interface ModalSheetProps {
  /** A bottom sheet (true) or a centred dialog (false). */
  readonly touchLayout: boolean;
  readonly onClose: () => void;
  readonly closeOnBackdrop?: boolean;
  /** Hide the page body's scrolling while open; defaults to `touchLayout`. */
  readonly lockBodyScroll?: boolean;
  readonly backdropStyle?: CSSProperties;
  readonly desktopAlign?: 'center' | 'bottom-until-sm';
  readonly desktopMaxWidth?: 'md' | 'lg';
  readonly touchDragToClose?: boolean;
  readonly header?: ReactNode;
  readonly body?: ReactNode;
  readonly footer?: ReactNode;
  readonly children?: ReactNode;
  readonly desktopPanelClassName?: string;
  readonly touchPanelClassName?: string;
  readonly ariaLabel?: string;
  readonly ariaLabelledBy?: string;
}

interface DragState {
  readonly offset: number;
  readonly dragging: boolean;
}

const RESTING: DragState = { offset: 0, dragging: false };

/**
 * A modal layer on the page body (layer 500): a bottom sheet on touch devices,
 * optionally closed by dragging its handle down, and a centred dialog elsewhere.
 * Escape closes it; so does a press on the backdrop itself. Renders nothing
 * without content (neither all three slots nor children).
 */
export function ModalSheet({
  touchLayout,
  onClose,
  closeOnBackdrop = true,
  lockBodyScroll = touchLayout,
  backdropStyle,
  desktopAlign = 'center',
  desktopMaxWidth = 'md',
  touchDragToClose = false,
  header,
  body,
  footer,
  children,
  desktopPanelClassName,
  touchPanelClassName,
  ariaLabel,
  ariaLabelledBy,
}: ModalSheetProps) {
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;
  const trackerRef = useRef<SheetDragTracker | null>(null);
  const [drag, setDrag] = useState<DragState>(RESTING);

  const slotted = header !== undefined && body !== undefined && footer !== undefined;
  const hasContent = slotted || (children !== undefined && children !== null && children !== false);

  useEffect(() => {
    if (!hasContent) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCloseRef.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [hasContent]);

  useEffect(() => {
    if (!hasContent || !lockBodyScroll) return;
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = previous;
    };
  }, [hasContent, lockBodyScroll]);

  if (!hasContent || typeof document === 'undefined') return null;

  const dragEnabled = touchLayout && touchDragToClose;

  const onBackdropMouseDown = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (closeOnBackdrop && event.target === event.currentTarget) onClose();
  };

  const onHandlePointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!dragEnabled || !event.isPrimary || event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    trackerRef.current = new SheetDragTracker(event.clientY, event.timeStamp);
    setDrag({ offset: 0, dragging: true });
  };
  const onHandlePointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const tracker = trackerRef.current;
    if (!tracker) return;
    setDrag({ offset: tracker.move(event.clientY, event.timeStamp), dragging: true });
  };
  const onHandlePointerUp = () => {
    const tracker = trackerRef.current;
    if (!tracker) return;
    trackerRef.current = null;
    setDrag(RESTING);
    if (tracker.release()) onClose();
  };
  const onHandlePointerCancel = () => {
    if (!trackerRef.current) return;
    trackerRef.current = null;
    setDrag(RESTING);
  };

  const handle = touchLayout ? (
    <div
      className={cx('app-sheet-handle', dragEnabled && 'app-sheet-handle-draggable')}
      data-sheet-handle=""
      onPointerDown={onHandlePointerDown}
      onPointerMove={onHandlePointerMove}
      onPointerUp={onHandlePointerUp}
      onPointerCancel={onHandlePointerCancel}
    >
      <span className="app-sheet-handle-bar" aria-hidden="true" />
    </div>
  ) : null;

  const content = slotted ? (
    <>
      {handle}
      <div className="shrink-0">{header}</div>
      <div
        className={cx(
          'min-h-0 flex-1 overflow-y-auto overscroll-contain',
          touchLayout && '[-webkit-overflow-scrolling:touch]',
        )}
      >
        {body}
      </div>
      <div className="shrink-0">{footer}</div>
    </>
  ) : (
    <>
      {handle}
      {children}
    </>
  );

  const panelStyle: CSSProperties | undefined = touchLayout
    ? {
        transform: `translateY(${drag.offset}px)`,
        transition: drag.dragging ? 'none' : `transform ${SHEET_SNAP_MS}ms var(--app-ease-soft)`,
      }
    : undefined;

  const panel = (
    <div
      role="dialog"
      aria-modal="true"
      aria-label={ariaLabel}
      aria-labelledby={ariaLabelledBy}
      className={
        touchLayout
          ? cx(
              'flex max-h-[92dvh] min-h-[82dvh] w-full flex-col overflow-hidden rounded-t-[28px] border-t border-border-dim bg-paper text-ink shadow-[var(--app-shadow-bottom-sheet)]',
              touchPanelClassName,
            )
          : cx(
              'mx-4 flex max-h-[calc(100dvh-2rem)] w-full flex-col overflow-hidden rounded-[24px] border border-border-dim bg-paper text-ink shadow-[var(--app-shadow-lift)] kov-floating-panel',
              desktopMaxWidth === 'lg' ? 'max-w-lg' : 'max-w-md',
              desktopAlign === 'bottom-until-sm' && 'mb-4 sm:mb-0',
              desktopPanelClassName,
            )
      }
      style={panelStyle}
    >
      {content}
    </div>
  );

  return createPortal(
    <div
      className={cx(
        'fixed inset-0 z-[500] flex',
        touchLayout
          ? 'items-end justify-center'
          : desktopAlign === 'bottom-until-sm'
            ? 'items-end justify-center sm:items-center'
            : 'items-center justify-center',
      )}
      style={backdropStyle ?? (touchLayout ? TOUCH_BACKDROP_STYLE : DESKTOP_BACKDROP_STYLE)}
      data-modal-backdrop=""
      onMouseDown={onBackdropMouseDown}
    >
      {panel}
    </div>,
    document.body,
  );
}
