import { SETTINGS_SECTIONS, type SettingsSection } from './sections';

export interface SettingsPanelProps {
  /** The sections to show; the panel's own list unless a test gives others. */
  readonly sections?: readonly SettingsSection[];
}

/** The settings sections, each a labelled region with its heading. */
export function SettingsPanel({ sections = SETTINGS_SECTIONS }: SettingsPanelProps) {
  return (
    <div className="kov-settings-panel mt-4 flex flex-col gap-4">
      {sections.map(({ id, title, Component }) => (
        <section key={id} aria-labelledby={`kov-settings-${id}`} className="flex flex-col gap-2 px-3">
          <h2 id={`kov-settings-${id}`} className="font-display text-sm font-semibold uppercase tracking-wide text-ink-soft">
            {title}
          </h2>
          <Component />
        </section>
      ))}
    </div>
  );
}
