import { Suspense, lazy } from 'react';
import type { AuthUser } from '../../api';
import { useChrome } from '../../editor-ui/context';
// The page's own module, not the feature's index: the charts stay out of the entry script.
import { StatisticsScreen } from '../../features/statistics/StatisticsScreen';
import { timelineDay } from '../workspace/timelineDay';
import { LoadingScreen } from './LoadingScreen';
import type { AppView } from './view';

/**
 * Fetches the workspace's code, a chunk of its own that the sign-in screen
 * never needs; repeated calls share one fetch.
 */
export const loadWorkspace = () => import('../workspace/WorkspaceView');

const WorkspaceView = lazy(() => loadWorkspace().then((module) => ({ default: module.WorkspaceView })));

export interface AppFrameProps {
  readonly user: AuthUser;
  /** True while the profile is being checked with the auth service. */
  readonly profileLoading: boolean;
  readonly view: AppView;
  readonly setView: (view: AppView) => void;
  readonly onLogout: () => void;
}

/**
 * The application frame: a full-width column on the surface colour, exactly the
 * viewport high, inside which the current view scrolls. It has no header of
 * its own; the views carry their own bars.
 */
export function AppFrame({ view, setView, onLogout }: AppFrameProps) {
  const { runtime } = useChrome();
  return (
    <div
      className="kov-shell flex h-dvh w-full flex-col overflow-hidden bg-surface"
      data-app-frame=""
      data-runtime={runtime}
      data-view={view}
    >
      {view === 'stats' ? (
        <StatisticsScreen
          onBack={() => setView('editor')}
          onOpenDay={(day) => {
            timelineDay.set(day);
            setView('editor');
          }}
        />
      ) : (
        <Suspense fallback={<LoadingScreen error={null} onLogout={onLogout} />}>
          <WorkspaceView />
        </Suspense>
      )}
    </div>
  );
}
