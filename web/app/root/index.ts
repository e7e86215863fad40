export { AppRoot } from './AppRoot';
export { AppFrame, type AppFrameProps } from './AppFrame';
export { LoadingScreen, type LoadingScreenProps } from './LoadingScreen';
export { detectRuntime, type Runtime } from './runtime';
export { ViewContext, useView, useViewRouting, type ViewContextValue } from './ViewContext';
export { STATISTICS_PATH, viewFromPath, addressForView, addressOf, type AppView } from './view';
export { chooseScreen, type Screen } from './screen';
export { TOUCH_CLASS, useTouchClass } from './touchClass';
