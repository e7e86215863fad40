export { AppCommands } from './AppCommands';
export { shortcutLabel, shortcutOf, usesCommandKey, SHORTCUTS, type ShortcutId } from './shortcuts';
export { useSettingsRequests } from './settingsRequests';
