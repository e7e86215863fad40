import { cx, Skeleton } from '../../ui';
import { workAreaTrackAttributes } from './EditorWorkArea';
import { usableWidth } from './workAreaWidth';

export interface EditorSkeletonProps {
  readonly touchLayout?: boolean;
  readonly immersiveChrome?: boolean;
  readonly headerInSurface?: boolean;
  readonly focusPanelsEnabled?: boolean;
  readonly roundedSurface?: boolean;
  readonly contentWidthPx?: number | null;
}

/** A shimmering bar of the editor's skeleton. */
function Bar({ className }: { readonly className: string }) {
  return <Skeleton className={cx('kov-editor-skeleton', className)} />;
}

function HeaderPlaceholder({ touchLayout, inSurface }: { readonly touchLayout: boolean; readonly inSurface: boolean }) {
  const round = touchLayout || inSurface ? 'h-8 w-8' : 'h-9 w-9';
  return (
    <div className={cx('kov-editor-skeleton-header', inSurface && 'kov-editor-skeleton-header-surface')}>
      <Bar className={cx(round, 'rounded-full')} />
      <Bar className={cx(round, 'rounded-full')} />
      <Bar className={cx(round, 'rounded-full')} />
      <span className="flex-1" />
      <Bar className="h-2 w-2 rounded-full" />
    </div>
  );
}

const TEXT_BARS = ['w-[74%]', 'w-[48%]', 'w-[62%]', 'w-[36%]'];
const MORE_BARS = ['w-[86%]', 'w-[68%]'];
const CALLOUT_BARS = ['w-2/3', 'w-full', 'w-11/12'];

/**
 * The editor's place while a note loads: the header, the work area (same
 * track attributes and side panels as the editor's), a title bar, text bars
 * and a callout-like box; on touch also the dock. Every bar shimmers.
 */
export function EditorSkeleton({
  touchLayout = false,
  immersiveChrome = touchLayout,
  headerInSurface = false,
  focusPanelsEnabled = true,
  roundedSurface = true,
  contentWidthPx,
}: EditorSkeletonProps) {
  const given = usableWidth(contentWidthPx);
  const width = given === null ? null : Math.round(given);
  const rounded = !touchLayout && roundedSurface;
  return (
    <div className="kov-editor-skeleton-frame flex min-h-0 w-full flex-1 flex-col" data-editor-skeleton="" aria-busy="true">
      {immersiveChrome && !headerInSurface ? <HeaderPlaceholder touchLayout={touchLayout} inSurface={false} /> : null}
      <div className="kov-shell kov-editor-shell flex min-h-0 flex-1 flex-col">
        <div className="kov-editor-work-area relative flex min-h-0 w-full flex-1 flex-col items-center" {...workAreaTrackAttributes(width, false)}>
          {!touchLayout && focusPanelsEnabled ? (
            <>
              <div className="kov-editor-work-area-panel kov-editor-work-area-panel-left" aria-hidden="true" />
              <div className="kov-editor-work-area-panel kov-editor-work-area-panel-right" aria-hidden="true" />
            </>
          ) : null}
          <div
            className={cx(
              'kov-editor-work-area-content flex min-h-0 flex-1 flex-col overflow-hidden',
              rounded ? 'kov-editor-work-area-content-rounded' : 'kov-editor-work-area-content-square',
            )}
          >
            {immersiveChrome && headerInSurface ? <HeaderPlaceholder touchLayout={touchLayout} inSurface /> : null}
            <div className={cx('kov-editor-title-area', (headerInSurface || touchLayout) && 'kov-editor-title-area-tight')}>
              <Bar className={touchLayout ? 'h-[27.5px] w-[min(18rem,72%)] rounded-xl' : 'h-[37.5px] w-[min(30rem,72%)] rounded-xl'} />
            </div>
            <div className="kov-editor-skeleton-body">
              {TEXT_BARS.map((bar) => (
                <Bar key={bar} className={cx('h-3.5 rounded-full', bar)} />
              ))}
              <span className="h-2" />
              {MORE_BARS.map((bar) => (
                <Bar key={bar} className={cx('h-3.5 rounded-full', bar)} />
              ))}
              <div className="kov-editor-skeleton-callout">
                {CALLOUT_BARS.map((bar) => (
                  <Bar key={bar} className={cx('h-3 rounded-full', bar)} />
                ))}
              </div>
            </div>
          </div>
        </div>
      </div>
      {touchLayout ? (
        <div className="kov-touch-dock kov-touch-dock-touch" aria-hidden="true">
          <div className="kov-dock-controls kov-dock-controls-floating kov-touch-dock-pill">
            <Bar className="h-10 w-10 rounded-full" />
            <Bar className="h-10 w-10 rounded-full" />
            <Bar className="h-10 w-10 rounded-full" />
            <Bar className="h-10 flex-1 rounded-full" />
          </div>
        </div>
      ) : null}
    </div>
  );
}
