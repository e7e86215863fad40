import { useEffect, useState } from 'react';
import { ChromeProvider, EditorTextsProvider, useTouchLayout } from '../../editor-ui/context';
import { UndoToastView } from '../../ui';
import { NotificationToast, NotificationsProvider } from '../notifications';
import { useAuthController } from '../session';
import { SignInScreen } from '../sign-in';
import { todayRequest } from '../workspace/timelineDay';
import { AppFrame, loadWorkspace } from './AppFrame';
import { LoadingScreen } from './LoadingScreen';
import { detectRuntime } from './runtime';
import { russianEditorTexts } from './russianEditorTexts';
import { chooseScreen } from './screen';
import { useTouchClass } from './touchClass';
import { ViewContext, useViewRouting } from './ViewContext';

/**
 * The page's application: the sign-in screen while anonymous, the loading
 * screen until the profile with its settings is known, then the application
 * frame with the view kept in the page path, wrapped by the notifications
 * with their toast beside it. The screen follows the auth state at once, with
 * no transition of its own.
 */
export function AppRoot() {
  const auth = useAuthController();
  const [runtime] = useState(detectRuntime);
  const touchLayout = useTouchLayout();
  const routing = useViewRouting();
  useTouchClass(touchLayout && auth.status !== 'anonymous');

  const screen = chooseScreen(auth);
  // A signed-in start fetches the workspace's code while the profile loads.
  useEffect(() => {
    if (screen !== 'sign-in') void loadWorkspace();
  }, [screen]);
  if (screen === 'sign-in') return <SignInScreen />;
  if (screen === 'loading' || auth.user === null) return <LoadingScreen error={auth.error} onLogout={auth.logout} />;

  return (
    <ChromeProvider value={{ runtime, touchLayout, chromeMode: 'immersive' }}>
      <EditorTextsProvider texts={russianEditorTexts}>
        <ViewContext.Provider value={routing}>
          <NotificationsProvider>
            <AppFrame
              user={auth.user}
              profileLoading={auth.status === 'checking'}
              view={routing.view}
              setView={routing.setView}
              onLogout={auth.logout}
            />
            <NotificationToast
              onWrite={() => {
                todayRequest.set(true);
                routing.setView('editor');
              }}
            />
            <UndoToastView />
          </NotificationsProvider>
        </ViewContext.Provider>
      </EditorTextsProvider>
    </ChromeProvider>
  );
}
