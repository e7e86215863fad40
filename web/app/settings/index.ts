export { SettingsPanel, type SettingsPanelProps } from './SettingsPanel';
export { SETTINGS_SECTIONS, type SettingsSection } from './sections';
